#include "json/JsonReader.h"

#include "json/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace Headless::Json {

namespace {

constexpr std::size_t MaxDepth = 64;

// A character iterator that tells how far nlohmann's lexer has read: the reader's own refusals
// (duplicate names, nesting) name that offset, and a zero's sign is read back from the text.
class TTrackedChars {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TTrackedChars() = default;
    TTrackedChars(const char* At, const char** Furthest) : At(At), Furthest(Furthest) {}
    reference operator*() const { return *At; }
    TTrackedChars& operator++() {
        *Furthest = ++At;
        return *this;
    }
    TTrackedChars operator++(int) {
        TTrackedChars Before = *this;
        ++*this;
        return Before;
    }
    bool operator==(const TTrackedChars& Other) const { return At == Other.At; }
    bool operator!=(const TTrackedChars& Other) const { return At != Other.At; }

  private:
    const char* At = nullptr;
    const char** Furthest = nullptr;
};

// Shows a message's bytes that are not printable ASCII as \xNN, so that it stays one line.
std::string Printable(std::string_view Text) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Out;
    for (const char C : Text) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte >= 0x20 && Byte < 0x7F) {
            Out += C;
        } else {
            Out += "\\x";
            Out += Digits[Byte >> 4];
            Out += Digits[Byte & 0xF];
        }
    }
    return Out;
}

// Builds the TJsonValue tree from nlohmann's SAX events; refuses what nlohmann accepts but we do
// not: a member name given twice (one hash set per open object, so linear time), nesting deeper
// than MaxDepth and more values than the limits allow, as soon as they are read. With
// TopLevelOnly the root's member arrays and objects are kept empty: their values are counted
// and checked for syntax, never stored.
class TTreeBuilder {
  public:
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using string_t = std::string;
    using binary_t = nlohmann::json::binary_t;

    TTreeBuilder(std::string_view Text, const char** Furthest, const TJsonLimits& Limits)
        : Text(Text), Furthest(Furthest), Limits(Limits),
          KeptDepth(Limits.TopLevelOnly ? 1 : MaxDepth) {}

    bool null() { return Add(TJsonValue{}); }
    bool boolean(bool Value) {
        TJsonValue V;
        V.Kind = TJsonValue::TKind::Bool;
        V.Bool = Value;
        return Add(std::move(V));
    }
    bool number_integer(std::int64_t Value) { return Number(std::to_string(Value), Value == 0); }
    bool number_unsigned(std::uint64_t Value) { return Number(std::to_string(Value), Value == 0); }
    bool number_float(double, const std::string& Literal) { return Number(Literal, false); }
    bool string(std::string& Value) {
        TJsonValue V;
        V.Kind = TJsonValue::TKind::String;
        V.Text = std::move(Value);
        return Add(std::move(V));
    }
    bool binary(binary_t&) { return Refuse("binary data"); } // never from JSON text
    bool start_object(std::size_t) { return Open(TJsonValue::TKind::Object); }
    bool start_array(std::size_t) { return Open(TJsonValue::TKind::Array); }
    bool key(std::string& Name) {
        if (Depth > KeptDepth)
            return true;
        if (Open_.back().Keys.size() >= Limits.MostMembers)
            return Refuse("more than " + std::to_string(Limits.MostMembers) + " members");
        if (!Names.back().insert(Name).second)
            return Refuse("duplicate member name \"" + Printable(Name) + "\"");
        Open_.back().Keys.push_back(std::move(Name));
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t Position, const std::string&,
                     const nlohmann::detail::exception& Error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while
        // parsing value - invalid literal; last read: 'tru'": keep what is wrong, say where by
        // offset like our own refusals.
        std::string_view What = Error.what();
        if (const auto Id = What.find("] ");
            What.starts_with("[json.exception.") && Id != What.npos)
            What.remove_prefix(Id + 2);
        if (What.starts_with("parse error at line "))
            if (const auto Colon = What.find(": "); Colon != What.npos)
                What.remove_prefix(Colon + 2);
        Message = Printable(What);
        Offset = Position > 0 ? Position - 1 : 0;
        return false;
    }

    std::size_t ValueCount() const { return Values; }

    std::optional<TJsonValue> Result(std::string& Error) {
        if (!Message.empty()) {
            Error = Message + " at offset " + std::to_string(std::min(Offset, Text.size()));
            return std::nullopt;
        }
        return std::move(Root);
    }

  private:
    std::string_view Text;
    const char** Furthest;
    TJsonLimits Limits;
    std::size_t KeptDepth; // values are stored in the containers this far from the root
    std::size_t Depth = 0; // the open arrays and objects, the ones not stored included
    std::size_t Values = 0;
    std::vector<TJsonValue> Open_; // the stored open arrays and objects, innermost last
    std::vector<std::unordered_set<std::string>> Names; // the member names of each open object
    TJsonValue Root;
    std::string Message;
    std::size_t Offset = 0;

    std::size_t ReadSoFar() const { return static_cast<std::size_t>(*Furthest - Text.data()); }

    bool Refuse(std::string What) {
        Message = std::move(What);
        Offset = ReadSoFar();
        return false;
    }

    bool Count() {
        if (++Values > Limits.MostValues)
            return Refuse("more than " + std::to_string(Limits.MostValues) + " values");
        return true;
    }

    // Stores a scalar, counted here, or a closed container, counted when it opened.
    bool Store(TJsonValue&& Value) {
        if (Depth == 0) {
            Root = std::move(Value);
        } else if (Depth <= KeptDepth) {
            Unpack();
            Open_.back().Items.push_back(std::move(Value));
        }
        return true;
    }

    bool Add(TJsonValue&& Value) { return Count() && Store(std::move(Value)); }

    // The array that a number read now would be packed into, or nullptr.
    TJsonValue* PackingArray() {
        if (!Limits.PackNumbers || Depth == 0 || Depth > KeptDepth)
            return nullptr;
        TJsonValue& Array = Open_.back();
        return Array.Kind == TJsonValue::TKind::Array && Array.Items.empty() ? &Array : nullptr;
    }

    // Before anything but a number goes into an array of packed numbers, they become items.
    void Unpack() {
        if (Depth == 0 || Depth > KeptDepth || Open_.back().Numbers.empty())
            return;
        TJsonValue& Array = Open_.back();
        for (const double Number : Array.Numbers) {
            TJsonValue V;
            V.Kind = TJsonValue::TKind::Number;
            AppendJsonNumber(V.Text, Number);
            Array.Items.push_back(std::move(V));
        }
        Array.Numbers = {};
    }

    // nlohmann reads "-0" as the integer 0; keep its sign, which a double can hold. The lexer
    // has read the number and at most one character after it.
    bool Number(std::string Literal, bool Zero) {
        if (Zero) {
            std::size_t End = ReadSoFar();
            if (End > 0 && Text[End - 1] != '0')
                --End; // the character after the number
            if (End >= 2 && Text[End - 2] == '-')
                Literal = "-0";
        }
        if (TJsonValue* Array = PackingArray()) {
            double Value = 0;
            std::from_chars(Literal.data(), Literal.data() + Literal.size(), Value);
            Array->Numbers.push_back(Value);
            return Count();
        }
        TJsonValue V;
        V.Kind = TJsonValue::TKind::Number;
        V.Text = std::move(Literal);
        return Add(std::move(V));
    }

    bool Open(TJsonValue::TKind Kind) {
        if (Depth >= MaxDepth)
            return Refuse("nesting deeper than " + std::to_string(MaxDepth));
        if (!Count())
            return false;
        if (Depth++ > KeptDepth)
            return true; // inside a container kept empty
        TJsonValue V;
        V.Kind = Kind;
        if (Kind == TJsonValue::TKind::Object)
            Names.emplace_back();
        Open_.push_back(std::move(V));
        return true;
    }

    bool Close() {
        if (Depth-- > KeptDepth + 1)
            return true;
        TJsonValue Done = std::move(Open_.back());
        Open_.pop_back();
        if (Done.Kind == TJsonValue::TKind::Object)
            Names.pop_back();
        // Growing by doubling leaves up to half of a long array unused, for as long as the tree
        // is kept; a copy of the right size costs less than that.
        if (Done.Items.capacity() - Done.Items.size() > 16)
            Done.Items.shrink_to_fit();
        if (Done.Numbers.capacity() - Done.Numbers.size() > 16)
            Done.Numbers.shrink_to_fit();
        return Store(std::move(Done));
    }
};

} // namespace

const TJsonValue* TJsonValue::Find(std::string_view Key) const {
    if (Kind != TKind::Object)
        return nullptr;
    for (std::size_t I = 0; I < Keys.size(); ++I)
        if (Keys[I] == Key)
            return &Items[I];
    return nullptr;
}

TJsonValue* TJsonValue::Find(std::string_view Key) {
    return const_cast<TJsonValue*>(std::as_const(*this).Find(Key));
}

std::optional<double> TJsonValue::AsDouble() const {
    if (Kind != TKind::Number)
        return std::nullopt;
    double V = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    if (Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(V))
        return std::nullopt;
    return V;
}

std::optional<std::int64_t> TJsonValue::AsInteger(std::int64_t Min, std::int64_t Max) const {
    if (Kind != TKind::Number)
        return std::nullopt;
    std::int64_t V = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    if (Error != std::errc() || End != Text.data() + Text.size() || V < Min || V > Max)
        return std::nullopt;
    return V;
}

std::optional<TJsonValue> ParseJson(std::string_view Text, std::string& Error,
                                    const TJsonLimits& Limits, std::size_t* Values) {
    // nlohmann skips a byte order mark; RFC 8259 text has none.
    if (Text.starts_with("\xEF\xBB\xBF")) {
        Error = "byte order mark at offset 0";
        return std::nullopt;
    }
    const char* Furthest = Text.data();
    TTreeBuilder Builder(Text, &Furthest, Limits);
    nlohmann::json::sax_parse(TTrackedChars(Text.data(), &Furthest),
                              TTrackedChars(Text.data() + Text.size(), &Furthest), &Builder);
    if (Values != nullptr)
        *Values = Builder.ValueCount();
    return Builder.Result(Error);
}

} // namespace Headless::Json
