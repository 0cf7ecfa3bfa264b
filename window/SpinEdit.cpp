/*
 * A numeric field made of a line edit and two arrow buttons, whose value lives in the editor's
 * text and not in a stored number. Reading parses that text on demand; setting a number and
 * stepping both clamp, format and write back through SetText, and the editor's textChanged is
 * passed on as Change. An event filter sees keys, input method commits and focus changes before
 * the editor does, so it can turn arrow keys into steps, refuse characters and clamp when the
 * focus leaves. Changing the range leaves the text as it is.
 */
#include "window/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace MainUnit {

std::optional<std::int32_t> ReadSpinText(const QString& Text) {
    qsizetype I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == u'+' || Text[I] == u'-')) {
        Negative = Text[I] == u'-';
        ++I;
    }
    // Catches both empty text and a lone sign.
    if (I == Text.size())
        return std::nullopt;
    std::int64_t Magnitude = 0;
    for (; I < Text.size(); ++I) {
        const char16_t C = Text[I].unicode();
        if (C < u'0' || C > u'9')
            return std::nullopt;
        Magnitude = Magnitude * 10 + (C - u'0');
        // The limit is one above the 32-bit maximum so that -2147483648 can pass; without the
        // minus, 2147483648 is turned down after the loop. Testing at each digit also keeps
        // Magnitude from overflowing on long input.
        if (Magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    const std::int64_t Value = Negative ? -Magnitude : Magnitude;
    if (Value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(Value);
}

TSpinEdit::TSpinEdit(QWidget* Parent)
    : QWidget(Parent), FEditor(new QLineEdit(this)), FUpButton(new QToolButton(this)),
      FDownButton(new QToolButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FEditor);
    // Only the colour labels of the window have popup menus.
    FEditor->setContextMenuPolicy(Qt::NoContextMenu);
    FEditor->installEventFilter(this);
    connect(FEditor, &QLineEdit::textChanged, this, &TSpinEdit::Change);

    for (QToolButton* Button : {FUpButton, FDownButton}) {
        Button->setFocusPolicy(Qt::NoFocus);
        Button->setAutoRepeat(true);
        Button->setAutoRepeatDelay(400);
        Button->setAutoRepeatInterval(80);
        Button->setAutoRaise(false);
        Button->setIconSize(QSize(7, 4));
    }
    FUpButton->setArrowType(Qt::UpArrow);
    FDownButton->setArrowType(Qt::DownArrow);
    FUpButton->setAccessibleName(tr("Up"));
    FDownButton->setAccessibleName(tr("Down"));
    FUpButton->setObjectName("UpButton");
    FDownButton->setObjectName("DownButton");
    // A step comes at the press, and again at each repeat while the button is held; the
    // press first moves the focus into the box, so the box left behind settles its text.
    connect(FUpButton, &QToolButton::pressed, this, [this] {
        FEditor->setFocus(Qt::MouseFocusReason);
        StepBy(1);
    });
    connect(FDownButton, &QToolButton::pressed, this, [this] {
        FEditor->setFocus(Qt::MouseFocusReason);
        StepBy(-1);
    });
}

// The result is not clamped: with a range of 0..100, the typed text 500 gives 500 until the focus
// leaves.
std::int32_t TSpinEdit::Value() const {
    return ReadSpinText(FEditor->text()).value_or(FMinValue);
}

void TSpinEdit::SetValue(std::int32_t Value) {
    SetText(QString::number(std::clamp(Value, FMinValue, FMaxValue)));
}

QString TSpinEdit::Text() const {
    return FEditor->text();
}

void TSpinEdit::SetText(const QString& Text) {
    // QLineEdit::setText drops the selection and undo history and moves the cursor, so unchanged
    // text must not reach it.
    if (Text == FEditor->text())
        return;
    FEditor->setText(Text);
}

void TSpinEdit::SetRange(std::int32_t MinValue, std::int32_t MaxValue) {
    FMinValue = MinValue;
    // An upper bound below the lower one is raised to it, so (5, 3) becomes 5..5; std::clamp needs
    // ordered bounds.
    FMaxValue = std::max(MinValue, MaxValue);
}

void TSpinEdit::SetEditorEnabled(bool Enabled) {
    FEditorEnabled = Enabled;
    // Read-only keeps selecting and copying but stops typing, paste, cut and drops.
    FEditor->setReadOnly(!Enabled);
}

int TSpinEdit::MaxLength() const {
    return FEditor->maxLength();
}

void TSpinEdit::SetMaxLength(int Length) {
    FEditor->setMaxLength(Length);
}

void TSpinEdit::SetAccessibleName(const QString& Name) {
    setAccessibleName(Name);
    FEditor->setAccessibleName(Name);
}

void TSpinEdit::StepBy(int Steps) {
    // Adding in 64 bits keeps a step at the 32-bit limits from overflowing. Unreadable text counts
    // as FMinValue, so stepping up from an empty box with range 0..100 writes 1.
    const std::int64_t Target = std::int64_t{Value()} + Steps;
    SetText(QString::number(std::clamp<std::int64_t>(Target, FMinValue, FMaxValue)));
}

QSize TSpinEdit::sizeHint() const {
    return QSize(FEditor->sizeHint().width() + 15, FEditor->sizeHint().height());
}

void TSpinEdit::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const int ButtonWidth = 15;
    const int EditWidth = std::max(0, width() - ButtonWidth);
    // The down button takes the odd pixel: a height of 21 splits into 10 and 11.
    const int UpHeight = height() / 2;
    FEditor->setGeometry(0, 0, EditWidth, height());
    FUpButton->setGeometry(EditWidth, 0, ButtonWidth, UpHeight);
    FDownButton->setGeometry(EditWidth, UpHeight, ButtonWidth, height() - UpHeight);
}

// Checks characters only, not their order: 1-2 passes here, and ReadSpinText then rejects it.
bool TSpinEdit::AcceptsTyped(const QString& Typed) const {
    if (!FEditorEnabled)
        return false;
    const QString Separator = QLocale().decimalPoint();
    for (qsizetype I = 0; I < Typed.size(); ++I) {
        const QChar C = Typed[I];
        if ((C >= u'0' && C <= u'9') || C == u'+' || C == u'-')
            continue;
        if (Typed.mid(I, Separator.size()) == Separator) {
            // A separator may span several code units; the loop's own increment covers the last
            // one.
            I += Separator.size() - 1;
            continue;
        }
        return false;
    }
    return true;
}

void TSpinEdit::Refuse() {
    QApplication::beep();
    emit Refused();
}

void TSpinEdit::ClampToRange() {
    // Reads the text directly, because Value would hide unreadable text behind FMinValue.
    const std::optional<std::int32_t> Read = ReadSpinText(FEditor->text());
    // Text that does not read at all is left for the user to mend.
    if (!Read)
        return;
    if (*Read < FMinValue)
        SetText(QString::number(FMinValue));
    else if (*Read > FMaxValue)
        SetText(QString::number(FMaxValue));
}

bool TSpinEdit::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FEditor)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto* Key = static_cast<QKeyEvent*>(Event);
        // Comes before the modifier and read-only checks, so the arrows also step with Ctrl held
        // or typing disabled. Returning true keeps the key from the editor.
        if (Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Down) {
            StepBy(Key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
        if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break; // shortcuts: copy, paste, cut, select all, undo
        // These two keys carry no printable text, so the character check below would let them
        // through.
        if (!FEditorEnabled && (Key->key() == Qt::Key_Backspace || Key->key() == Qt::Key_Delete)) {
            Refuse();
            return true;
        }
        const QString Typed = Key->text();
        if (!Typed.isEmpty() && Typed[0].isPrint() && !AcceptsTyped(Typed)) {
            Refuse();
            return true;
        }
        break;
    }
    case QEvent::InputMethod: {
        auto* Input = static_cast<QInputMethodEvent*>(Event);
        // Only committed text is checked; a composition still in progress goes on to the editor.
        if (!Input->commitString().isEmpty() && !AcceptsTyped(Input->commitString())) {
            Refuse();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
        // A menu or another window taking the focus for a while is not leaving the box.
        if (Reason != Qt::PopupFocusReason && Reason != Qt::ActiveWindowFocusReason)
            ClampToRange();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace MainUnit
