// The spin edit: reading its text, clamping only on focus loss and on steps, stepping by
// buttons and keys, typing rules, one change signal per text change.

#include "window/SpinEdit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using MainUnit::ReadSpinText;
using MainUnit::TSpinEdit;

// Runs the spin edit as a user would, with key clicks, mouse presses and the clipboard, and
// compares its text, value and signal counts. Most tests build a THost, which puts the box in an
// active window with the focus and the text 10, so expected results such as 11 or 9 are counted
// from there. Tests that need no focus use a bare TSpinEdit. Table tests take their rows from the
// slot of the same name ending in _data, and QTest runs the test once per row. The declaration
// here lets an optional integer be a column type in those tables.
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

namespace {

// A window with the interval box's settings and a line edit to move the focus to.
struct THost {
    // Parent of both widgets, so it deletes them when the host goes out of scope; the two pointers
    // must not be deleted by hand.
    QWidget Window;
    TSpinEdit* Box;
    QLineEdit* Other;

    // The defaults allow values outside the range to be typed: four characters hold 9999 although
    // Max is 1000, and that is what the clamping rows rely on.
    THost(std::int32_t Min = 1, std::int32_t Max = 1000, int MaxLength = 4) {
        Box = new TSpinEdit(&Window);
        Other = new QLineEdit(&Window);
        auto* Layout = new QHBoxLayout(&Window);
        Layout->addWidget(Box);
        Layout->addWidget(Other);
        Box->SetRange(Min, Max);
        Box->SetMaxLength(MaxLength);
        Box->SetText("10");
        Window.show();
        // A widget has the focus only while its window is active, so the window is shown,
        // activated and waited for before setFocus is checked.
        QApplication::setActiveWindow(&Window);
        QVERIFY(QTest::qWaitForWindowActive(&Window));
        Box->setFocus();
        QVERIFY(Box->hasFocus());
    }
    // Moves the focus to the other line edit, which is the moment an out-of-range text gets
    // clamped. Callers compare the text before and after this call.
    void LeaveBox() {
        Other->setFocus(Qt::TabFocusReason);
        QVERIFY(!Box->hasFocus());
    }
};

} // namespace

class SpinEditTest : public QObject {
    Q_OBJECT

  private slots:
    // QTest calls this before each test function and each data row, so the German locale set by
    // one test does not reach the next.
    void init() { QLocale::setDefault(QLocale::c()); }

    void reading_data();
    void reading();
    void typing_data();
    void typing();
    void typingTheLocaleSeparator();
    void stepping_data();
    void stepping();
    void settingByCodeClamps();
    void sameTextSignalsNothing();
    void holdingAButtonRepeats();
    void pressingAButtonTakesTheFocus();
    void editorDisabledRefusesTypingPasteAndCut();
    void editorEnabledPastesAndCuts();
    void accessibleButtonsStep();
};

void SpinEditTest::reading_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<std::optional<std::int32_t>>("Value");
    const std::optional<std::int32_t> None;
    QTest::newRow("digits") << "12" << std::optional<std::int32_t>(12);
    QTest::newRow("leading zeros") << "007" << std::optional<std::int32_t>(7);
    QTest::newRow("plus") << "+7" << std::optional<std::int32_t>(7);
    QTest::newRow("minus") << "-5" << std::optional<std::int32_t>(-5);
    QTest::newRow("empty") << "" << None;
    QTest::newRow("lone plus") << "+" << None;
    QTest::newRow("lone minus") << "-" << None;
    QTest::newRow("decimal point") << "1.5" << None;
    QTest::newRow("stray sign") << "1-2" << None;
    QTest::newRow("two signs") << "--1" << None;
    QTest::newRow("blank before") << " 12" << None;
    QTest::newRow("blank after") << "12 " << None;
    QTest::newRow("hex") << "0x1F" << None;
    QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662") << None;
    QTest::newRow("int32 max") << "2147483647" << std::optional<std::int32_t>(2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // written as one negated int literal.
    QTest::newRow("int32 min") << "-2147483648" << std::optional<std::int32_t>(-2147483647 - 1);
    QTest::newRow("above int32") << "2147483648" << None;
    QTest::newRow("below int32") << "-2147483649" << None;
    QTest::newRow("far above") << "99999999999999999999" << None;
}

void SpinEditTest::reading() {
    QFETCH(QString, Text);
    QFETCH(std::optional<std::int32_t>, Value);
    QCOMPARE(ReadSpinText(Text), Value);

    // The control reads its text the same way and gives MinValue where nothing reads.
    TSpinEdit Box;
    Box.SetRange(3, 1000);
    // Longer than the longest text in the table, so no row is cut before it is read.
    Box.SetMaxLength(32);
    Box.SetText(Text);
    // A text that reads is returned even when it lies outside 3 to 1000: "-5" gives -5, not 3.
    // Only a text that does not read, such as "1.5", falls back to 3.
    QCOMPARE(Box.Value(), Value.value_or(3));
    QCOMPARE(Box.Text(), Text); // reading never clamps nor rewrites
}

void SpinEditTest::typing_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("TextTyped"); // the text once typed
    QTest::addColumn<int>("ValueTyped");    // Value while the box has the focus
    QTest::addColumn<QString>("TextAfter"); // the text when the focus has left
    // Counts Refused signals for characters the filter turned away. A character dropped because
    // the text is full does not count: "12345" stops at "1234" with 0 refusals, while "5a" gives
    // 1.
    QTest::addColumn<int>("Refusals");
    QTest::newRow("empty reads MinValue, stays") << ""
                                                 << "" << 1 << "" << 0;
    QTest::newRow("0 reads 0, becomes 1") << "0"
                                          << "0" << 0 << "1" << 0;
    QTest::newRow("9999 reads 9999, becomes 1000") << "9999"
                                                   << "9999" << 9999 << "1000" << 0;
    QTest::newRow("-5 reads -5, becomes 1") << "-5"
                                            << "-5" << -5 << "1" << 0;
    // A text that does not read is left as it is on focus loss, even though Value reports the
    // minimum; only a number outside the range is rewritten.
    QTest::newRow("1.5 reads MinValue, stays") << "1.5"
                                               << "1.5" << 1 << "1.5" << 0;
    QTest::newRow("+7 reads 7, stays") << "+7"
                                       << "+7" << 7 << "+7" << 0;
    QTest::newRow("lone sign reads MinValue, stays") << "-"
                                                     << "-" << 1 << "-" << 0;
    QTest::newRow("stray sign reads MinValue, stays") << "1-2"
                                                      << "1-2" << 1 << "1-2" << 0;
    QTest::newRow("in range stays") << "500"
                                    << "500" << 500 << "500" << 0;
    QTest::newRow("fifth character refused") << "12345"
                                             << "1234" << 1234 << "1000" << 0;
    QTest::newRow("letter refused") << "5a"
                                    << "5" << 5 << "5" << 1;
    QTest::newRow("blank refused") << "1 2"
                                   << "12" << 12 << "12" << 1;
    QTest::newRow("comma refused in C locale") << "1,5"
                                               << "15" << 15 << "15" << 1;
}

void SpinEditTest::typing() {
    QFETCH(QString, Typed);
    QFETCH(QString, TextTyped);
    QFETCH(int, ValueTyped);
    QFETCH(QString, TextAfter);
    QFETCH(int, Refusals);

    THost Host;
    // Cleared before the spies are created, so the count of changes starts at the first typed
    // character.
    Host.Box->SetText("");
    QSignalSpy Changes(Host.Box, &TSpinEdit::Change);
    QSignalSpy Refused(Host.Box, &TSpinEdit::Refused);
    QTest::keyClicks(Host.Box->Editor(), Typed);
    QCOMPARE(Host.Box->Text(), TextTyped);
    QCOMPARE(Host.Box->Value(), ValueTyped);
    QCOMPARE(Refused.count(), Refusals);
    // Each accepted character changed the text once.
    QCOMPARE(Changes.count(), TextTyped.size());

    Host.LeaveBox();
    QCOMPARE(Host.Box->Text(), TextAfter);
    // Leaving adds one signal only if clamping rewrote the text. "9999" gives 4 changes while
    // typing and a fifth when it becomes "1000"; "500" stays at 3.
    QCOMPARE(Changes.count(), TextTyped.size() + (TextAfter != TextTyped ? 1 : 0));
}

void SpinEditTest::typingTheLocaleSeparator() {
    // Set before the host is built, so the box lives under the German locale from the start.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    THost Host;
    Host.Box->SetText("");
    QSignalSpy Refused(Host.Box, &TSpinEdit::Refused);
    QTest::keyClicks(Host.Box->Editor(), "1,5");
    QCOMPARE(Host.Box->Text(), QString("1,5"));
    QCOMPARE(Refused.count(), 0);
    QCOMPARE(Host.Box->Value(), 1);
    // The text has three of its four characters, so there is room for the point; it is the
    // character itself that is refused, as the separator here is the comma.
    QTest::keyClicks(Host.Box->Editor(), ".");
    QCOMPARE(Host.Box->Text(), QString("1,5"));
    QCOMPARE(Refused.count(), 1);
}

void SpinEditTest::stepping_data() {
    QTest::addColumn<QString>("Before");
    QTest::addColumn<int>("Steps");
    QTest::addColumn<QString>("After");
    QTest::addColumn<bool>("ByKey");
    // Plain C strings, since addRow formats the row name in printf style and takes Name through
    // %s.
    struct TRow {
        const char* Name;
        const char* Before;
        int Steps;
        const char* After;
    };
    // The sum is clamped, not the starting value: "-5" up gives -4 and then 1, where clamping
    // first would give 2. A text that does not read starts from the minimum, so "1.5" up is 1 + 1
    // = 2.
    const TRow Rows[] = {
        {"up from empty text", "", 1, "2"},
        {"up from 9999", "9999", 1, "1000"},
        {"down from 0", "0", -1, "1"},
        {"up from -5", "-5", 1, "1"},
        {"up from text that does not read", "1.5", 1, "2"},
        {"down in range", "500", -1, "499"},
        {"up in range", "+7", 1, "8"},
        {"up at the top", "1000", 1, "1000"},
        {"down at the bottom", "1", -1, "1"},
    };
    // Runs the whole table twice, so keys and buttons are held to the same results.
    for (const bool ByKey : {false, true})
        for (const TRow& Row : Rows)
            QTest::addRow("%s, by %s", Row.Name, ByKey ? "key" : "button")
                << QString(Row.Before) << Row.Steps << QString(Row.After) << ByKey;
}

void SpinEditTest::stepping() {
    QFETCH(QString, Before);
    QFETCH(int, Steps);
    QFETCH(QString, After);
    QFETCH(bool, ByKey);
    const bool Up = Steps > 0;

    THost Host;
    // Setting the text by code does not clamp, so the step really starts from values such as 9999
    // or -5.
    Host.Box->SetText(Before);
    QSignalSpy Changes(Host.Box, &TSpinEdit::Change);
    if (ByKey) {
        QTest::keyClick(Host.Box->Editor(), Up ? Qt::Key_Up : Qt::Key_Down);
    } else {
        QToolButton* Button = Up ? Host.Box->UpButton() : Host.Box->DownButton();
        QTest::mouseClick(Button, Qt::LeftButton);
    }
    QCOMPARE(Host.Box->Text(), After);
    // A step at a limit writes the text that is already there: no change signal.
    QCOMPARE(Changes.count(), After != Before ? 1 : 0);
}

void SpinEditTest::settingByCodeClamps() {
    TSpinEdit Box;
    Box.SetRange(1, 400);
    // SetValue clamps at once, without waiting for focus loss as typed text does. The first entry
    // names the pair type and the others take theirs from it.
    for (const auto& [Set, Text] : {std::pair{5000, "400"}, {-3, "1"}, {0, "1"}, {20, "20"}}) {
        Box.SetValue(Set);
        QCOMPARE(Box.Text(), QString(Text));
    }
}

void SpinEditTest::sameTextSignalsNothing() {
    TSpinEdit Box;
    Box.SetRange(1, 400);
    Box.SetText("20");
    QSignalSpy Changes(&Box, &TSpinEdit::Change);
    Box.SetText("20");
    Box.SetValue(20);
    QCOMPARE(Changes.count(), 0);
    // A real change at the end shows that the spy is connected, so the zero above means silence
    // from the box.
    Box.SetValue(21);
    QCOMPARE(Changes.count(), 1);
}

void SpinEditTest::holdingAButtonRepeats() {
    THost Host;
    QTest::mousePress(Host.Box->UpButton(), Qt::LeftButton);
    QCOMPARE(Host.Box->Value(), 11); // the first step comes with the press
    // Three repeats after the first step, 11 to 14. The test accepts more, because several repeats
    // may pass between two checks, and the long limit leaves room for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(Host.Box->Value() >= 14, 10000);
    QTest::mouseRelease(Host.Box->UpButton(), Qt::LeftButton);
    const int Released = Host.Box->Value();
    // Long enough for a repeat still running after the release to show up as a changed value.
    QTest::qWait(300);
    QCOMPARE(Host.Box->Value(), Released);
}

void SpinEditTest::pressingAButtonTakesTheFocus() {
    THost Host;
    // The host starts with the focus on the box, so it has to be moved away first.
    Host.Other->setFocus();
    QVERIFY(!Host.Box->hasFocus());
    QTest::mouseClick(Host.Box->DownButton(), Qt::LeftButton);
    QVERIFY(Host.Box->hasFocus());
    QCOMPARE(Host.Box->Text(), QString("9"));
}

void SpinEditTest::editorDisabledRefusesTypingPasteAndCut() {
    // Room for three characters with two in use, so the refusal of the 5 comes from the disabled
    // editor and not from the length.
    THost Host(1, 400, 3);
    Host.Box->SetText("20");
    Host.Box->SetEditorEnabled(false);
    QSignalSpy Refused(Host.Box, &TSpinEdit::Refused);
    QSignalSpy Changes(Host.Box, &TSpinEdit::Change);
    QLineEdit* Editor = Host.Box->Editor();

    QTest::keyClick(Editor, Qt::Key_5);
    QTest::keyClick(Editor, Qt::Key_A);
    QTest::keyClick(Editor, Qt::Key_Backspace);
    // Puts the cursor behind the last digit, so the next Backspace has something to delete. End
    // itself is not refused, hence 4 refusals from five keys.
    QTest::keyClick(Editor, Qt::Key_End);
    QTest::keyClick(Editor, Qt::Key_Backspace);
    QCOMPARE(Refused.count(), 4);
    QCOMPARE(Host.Box->Text(), QString("20"));

    QApplication::clipboard()->setText("7");
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Host.Box->Text(), QString("20"));
    // The clipboard still holds the 7, so the refused cut did not copy the selection either.
    QCOMPARE(QApplication::clipboard()->text(), QString("7"));
    // Copying still works.
    QTest::keyClick(Editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("20"));
    QCOMPARE(Changes.count(), 0);

    // Steps still work, by key and by button.
    QTest::keyClick(Editor, Qt::Key_Up);
    QTest::mouseClick(Host.Box->UpButton(), Qt::LeftButton);
    QCOMPARE(Host.Box->Text(), QString("22"));
}

void SpinEditTest::editorEnabledPastesAndCuts() {
    THost Host;
    QLineEdit* Editor = Host.Box->Editor();
    QApplication::clipboard()->setText("77");
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Host.Box->Text(), QString("77"));
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Host.Box->Text(), QString(""));
    QCOMPARE(QApplication::clipboard()->text(), QString("77"));
    // Pasting is not filtered, but MaxLength still holds.
    QApplication::clipboard()->setText("123456");
    // Goes into the text emptied by the cut. The result, 1234, is above the maximum of 1000 and
    // stays so while the box keeps the focus.
    QTest::keyClick(Editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Host.Box->Text(), QString("1234"));
}

void SpinEditTest::accessibleButtonsStep() {
    THost Host;
    // Qt owns the returned interface, so it is not deleted here. The query can return null, which
    // is why it is checked before use.
    QAccessibleInterface* Up = QAccessible::queryAccessibleInterface(Host.Box->UpButton());
    QVERIFY(Up);
    QCOMPARE(Up->text(QAccessible::Name), QString("Up"));
    QVERIFY(Up->actionInterface());
    // Triggers the button as a screen reader would, with no mouse event, and must give the same
    // single step from 10 to 11.
    Up->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(Host.Box->Text(), QString("11"));
    QAccessibleInterface* Editor = QAccessible::queryAccessibleInterface(Host.Box->Editor());
    QVERIFY(Editor);
    QCOMPARE(Editor->text(QAccessible::Value), QString("11"));
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(SpinEditTest)
#include "SpinEditTest.moc"
