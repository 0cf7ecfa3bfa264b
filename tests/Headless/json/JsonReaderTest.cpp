// The JSON reader: what it keeps of numbers, and what it refuses with which message.
#include "json/JsonReader.h"
#include "json/JsonWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Headless::Json;

// Checks ParseJson from both sides: the TJsonValue tree it builds from good text, and the message
// and offset it gives for bad text. Numbers stay as their source text, and AsDouble and AsInteger
// convert on request, so a number too large for an integer still parses and only its conversion
// comes back empty. Later tests cover escapes, member order, duplicate names and TJsonLimits,
// which can stop a parse early or drop nested values. Offsets count from 0 at the start of the
// text.
TEST(JsonReader, NumbersKeepTheirTextAndReadBackToTheSameBits) {
    std::string Error;
    // Picked for what an early conversion would lose: -0 has no integer form, 18446744073709551615
    // is past int64, and 99999999999999999999 is past every 64-bit integer.
    const auto V = ParseJson(R"({"a":[0,-0,-0.0,1,-12,18446744073709551615,)"
                             R"(99999999999999999999,1.5e-300,4.9e-324,2.5E+3]})",
                             Error);
    ASSERT_TRUE(V) << Error;
    const TJsonValue* A = V->Find("a");
    ASSERT_NE(A, nullptr);
    std::vector<std::string> Texts;
    for (const TJsonValue& Item : A->Items) {
        EXPECT_EQ(Item.Kind, TJsonValue::TKind::Number);
        Texts.push_back(Item.Text);
    }
    EXPECT_EQ(Texts,
              (std::vector<std::string>{"0", "-0", "-0.0", "1", "-12", "18446744073709551615",
                                        "99999999999999999999", "1.5e-300", "4.9e-324", "2.5E+3"}));
    EXPECT_TRUE(std::signbit(*A->Items[1].AsDouble()));
    EXPECT_FALSE(std::signbit(*A->Items[0].AsDouble()));
    // Both bounds are inclusive: -12 is accepted from -12 to 0 and refused once the lower bound is
    // -11.
    EXPECT_EQ(A->Items[4].AsInteger(-12, 0), -12);
    EXPECT_EQ(A->Items[4].AsInteger(-11, 0), std::nullopt);       // out of range
    EXPECT_EQ(A->Items[5].AsInteger(0, INT64_MAX), std::nullopt); // past int64
    EXPECT_EQ(A->Items[6].AsInteger(INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(A->Items[7].AsInteger(INT64_MIN, INT64_MAX), std::nullopt); // not whole
    EXPECT_EQ(A->Items[8].AsDouble(), std::numeric_limits<double>::denorm_min());

    // Whatever the writer writes, a zero and the lone negative zero included, reads back to
    // the same bits, alone or inside an array.
    for (const double D : {0.0, -0.0, 1.0, -1.0, 0.1, -2.5e-310, 1e300, 123456789.0}) {
        for (const bool InArray : {false, true}) {
            std::string Text = InArray ? "[" : "";
            AppendJsonNumber(Text, D);
            Text += InArray ? "]" : "";
            const auto R = ParseJson(Text, Error);
            ASSERT_TRUE(R) << Text << ": " << Error;
            const auto Back = (InArray ? R->Items.at(0) : *R).AsDouble();
            ASSERT_TRUE(Back) << Text;
            // Compared as bits because 0.0 == -0.0 holds, so a lost sign would pass a plain
            // comparison.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*Back), std::bit_cast<std::uint64_t>(D)) << Text;
        }
    }
}

TEST(JsonReader, ValuesAndMembers) {
    std::string Error;
    const auto V = ParseJson(" {\"s\":\"a\\u00e9\\ud83d\\ude00\\n\",\"t\":true,\"n\":null,"
                             "\"o\":{},\"e\":[]} ",
                             Error);
    ASSERT_TRUE(V) << Error;
    EXPECT_EQ(V->Find("s")->Text, "a\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(V->Find("t")->Bool);
    EXPECT_EQ(V->Find("n")->Kind, TJsonValue::TKind::Null);
    EXPECT_EQ(V->Find("o")->Kind, TJsonValue::TKind::Object);
    EXPECT_EQ(V->Find("e")->Kind, TJsonValue::TKind::Array);
    // An absent member gives a null pointer, whereas "n" above, present with the value null, gives
    // a value of kind Null.
    EXPECT_EQ(V->Find("x"), nullptr);
    // Keys keep the order of the text; they are not sorted.
    EXPECT_EQ(V->Keys, (std::vector<std::string>{"s", "t", "n", "o", "e"}));
}

TEST(JsonReader, BadTextIsRefusedSayingWhatAndWhere) {
    // The two sides of the depth limit: 64 open brackets parse, and the 65th is refused as soon as
    // it is read, hence offset 65 in its message.
    const std::string Deep64 = std::string(64, '[') + std::string(64, ']');
    const std::string Deep65 = std::string(65, '[') + std::string(65, ']');
    ASSERT_TRUE([&] {
        std::string Error;
        return ParseJson(Deep64, Error).has_value();
    }());
    // What an offset points at depends on the error. A duplicate name is reported just past its
    // closing quote: the second "a" fills 13 to 15, so 16. An overflowing number is reported at
    // its last character: 1e999 fills 1 to 5, so 5. An ill-formed byte is reported at its own
    // place.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or "
             "a literal at offset 0"},
        {"tru", "syntax error while parsing value - invalid literal; last read: 'tru' at offset 3"},
        {"{\"a\":1} x", "syntax error while parsing value - invalid literal; last read: '1} x'; "
                        "expected end of input at offset 8"},
        {"{\"a\":1,\"b\":2,\"a\":3}", "duplicate member name \"a\" at offset 16"},
        {"[{\"a\":1},{\"a\":2}]", ""}, // the same name in two objects is fine
        {"\"\\ud800\"", "syntax error while parsing value - invalid string: surrogate "
                        "U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: "
                        "'\"\\ud800\"' at offset 7"},
        {"\"\\udc00\"", "syntax error while parsing value - invalid string: surrogate "
                        "U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00' "
                        "at offset 6"},
        {"\"\xFF\"", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
                     "last read: '\"\\xFF' at offset 1"},
        {"[1e999]", "number overflow parsing '1e999' at offset 5"},
        {"[-1e400]", "number overflow parsing '-1e400' at offset 6"},
        {"01", "syntax error while parsing value - unexpected number literal; expected end of "
               "input at offset 1"},
        {"\"a\nb\"", "syntax error while parsing value - invalid string: control character "
                     "U+000A (LF) must be escaped to \\u000A or \\n; last read: '\"a<U+000A>' at "
                     "offset 2"},
        {"\xEF\xBB\xBF{}", "byte order mark at offset 0"},
        {"{\"a\" 1}", "syntax error while parsing object separator - unexpected number literal; "
                      "expected ':' at offset 5"},
        {Deep65, "nesting deeper than 64 at offset 65"},
    };
    for (const auto& [Text, Message] : Cases) {
        std::string Error;
        const auto V = ParseJson(Text, Error);
        // An empty Message marks text that must parse, and then Error has to stay empty as well.
        EXPECT_EQ(V.has_value(), Message.empty()) << Text;
        EXPECT_EQ(Error, Message) << Text;
    }
}

TEST(JsonReader, ADuplicateAmongManyMembersIsFoundInLinearTime) {
    // A quadratic check took about 11 s here; a hash set per object takes milliseconds.
    std::string Text = "{";
    for (int I = 0; I < 80000; ++I)
        Text += "\"k" + std::to_string(I) + "\":" + std::to_string(I) + ",";
    // Text ends in a comma here. Good turns that comma into the closing brace, while Text keeps it
    // and takes one more member below, a name already used halfway through.
    std::string Good = Text;
    Good.back() = '}';
    std::string Error;
    const auto V = ParseJson(Good, Error);
    ASSERT_TRUE(V) << Error;
    EXPECT_EQ(V->Keys.size(), 80000u);
    Text += "\"k40000\":0}";
    EXPECT_FALSE(ParseJson(Text, Error));
    // Counting back from the end, the brace, the 0 and the colon take three places, so this is the
    // offset just past the repeated name's closing quote.
    EXPECT_EQ(Error,
              "duplicate member name \"k40000\" at offset " + std::to_string(Text.size() - 3));
}

TEST(JsonReader, LimitsRefuseWhileReadingAndTopLevelOnlyKeepsNoNestedValue) {
    // Values: the object, the array "n", 1, the inner array, 2, the inner object, 3, 1 and "s".
    const std::string Text = R"({"n":[1,[2,{"x":3}]],"a":1,"b":"s"})";
    std::size_t Values = 0;
    std::string Error;
    ASSERT_TRUE(ParseJson(Text, Error, {}, &Values)) << Error;
    EXPECT_EQ(Values, 9u);
    EXPECT_TRUE(ParseJson(Text, Error, TJsonLimits{9, false})) << Error;
    // The limit is inclusive: nine values pass with 9 and fail with 8. The ninth is "s", and the
    // error stands just past it, at the closing brace.
    EXPECT_FALSE(ParseJson(Text, Error, TJsonLimits{9 - 1, false}));
    EXPECT_EQ(Error, "more than 8 values at offset " + std::to_string(Text.size() - 1));
    // Refused at the value past the limit, not at the end: the inner array opens at offset 8.
    EXPECT_FALSE(ParseJson(Text, Error, TJsonLimits{3, false}));
    // The object, the array and 1 use up the three values allowed, so the inner array is the
    // fourth; the offset is the one after its bracket.
    EXPECT_EQ(Error, "more than 3 values at offset 9");

    const auto Top = ParseJson(Text, Error, TJsonLimits{SIZE_MAX, true}, &Values);
    ASSERT_TRUE(Top) << Error;
    // Values that are dropped still count, so the total is the same 9 as with the whole tree kept,
    // and a value limit means the same in both modes.
    EXPECT_EQ(Values, 9u);
    EXPECT_EQ(Top->Keys, (std::vector<std::string>{"n", "a", "b"}));
    ASSERT_NE(Top->Find("n"), nullptr);
    EXPECT_EQ(Top->Find("n")->Kind, TJsonValue::TKind::Array);
    // In this mode empty Items do not mean that the array was empty in the text: "n" keeps its
    // kind but loses its contents.
    EXPECT_TRUE(Top->Find("n")->Items.empty());
    EXPECT_EQ(Top->Find("a")->AsInteger(0, 9), 1);
    EXPECT_EQ(Top->Find("b")->Text, "s");
    // What is not stored is still read: bad syntax deep inside, or a name given twice in the
    // root, is refused.
    EXPECT_FALSE(ParseJson(R"({"n":[[1,]]})", Error, TJsonLimits{SIZE_MAX, true}));
    EXPECT_FALSE(ParseJson(R"({"n":[[1]],"n":2})", Error, TJsonLimits{SIZE_MAX, true}));
}
