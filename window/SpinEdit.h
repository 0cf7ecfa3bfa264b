#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;
class QToolButton;

namespace MainUnit {

// A numeric edit box with up and down buttons that keeps only its text. Value reads the whole
// text as an optional sign and digits; text that does not read gives MinValue. The text is
// brought into range only when the box loses the focus and when a step or code sets a value,
// never while the user types.
class TSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ Value WRITE SetValue NOTIFY Change)
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY Change)

  public:
    explicit TSpinEdit(QWidget* Parent = nullptr);

    // The text read as a 32-bit integer, or MinValue when it does not read as one.
    std::int32_t Value() const;
    // Writes Value clamped to MinValue..MaxValue as text.
    void SetValue(std::int32_t Value);

    QString Text() const;
    // Writes Text as it stands; the same text again changes nothing and signals nothing.
    void SetText(const QString& Text);

    std::int32_t MinValue() const { return FMinValue; }
    std::int32_t MaxValue() const { return FMaxValue; }
    void SetRange(std::int32_t MinValue, std::int32_t MaxValue);

    // Whether the user may type into the box; steps work either way.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Enabled);

    int MaxLength() const;
    void SetMaxLength(int Length);

    // The name a screen reader gives the box (and its text field, which takes the focus).
    void SetAccessibleName(const QString& Name);

    // One step: Value plus Steps, clamped, written as text.
    void StepBy(int Steps);

    // The parts, for the window's look and for tests.
    QLineEdit* Editor() const { return FEditor; }
    QToolButton* UpButton() const { return FUpButton; }
    QToolButton* DownButton() const { return FDownButton; }

    QSize sizeHint() const override;

  signals:
    // The text changed (once per real change).
    void Change();
    // A key was refused; the box beeped.
    void Refused();

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

  private:
    bool AcceptsTyped(const QString& Typed) const;
    void Refuse();
    void ClampToRange();

    QLineEdit* FEditor;
    QToolButton* FUpButton;
    QToolButton* FDownButton;
    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 100;
    bool FEditorEnabled = true;
};

// The text read as a decimal integer (optional sign, then at least one digit, nothing else)
// that fits 32 bits, or nothing.
std::optional<std::int32_t> ReadSpinText(const QString& Text);

} // namespace MainUnit
