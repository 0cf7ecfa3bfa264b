#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace MainUnit {

// The application title of this program: its file name cut as ApplicationTitle does.
QString ProgramTitle();

// The plain message box: the text, no icon, one "OK" button that Enter and Escape also press,
// centred on the screen, with the application title as caption. Modal to the whole program.
class TMessageBox : public QDialog {
    Q_OBJECT
  public:
    explicit TMessageBox(const QString& Text, QWidget* Parent = nullptr);

    QLabel* TextLabel() const { return FText; }
    QPushButton* OkButton() const { return FOk; }

  private:
    QLabel* FText;
    QPushButton* FOk;
};

// Shows Text in a message box and returns when the box is closed.
void ShowMessage(const QString& Text);

// Shows Text in the error box: the application title as caption, an error icon, one OK.
void ShowErrorBox(const QString& Text);

} // namespace MainUnit
