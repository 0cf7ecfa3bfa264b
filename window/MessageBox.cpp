/*
 * Shows text to the user in two modal boxes that share one caption, derived from the path of the
 * running executable. The plain box is a dialog built, sized and centred in its constructor, so a
 * caller only has to run it; the error box is Qt's own message box. Both helper functions keep
 * their box on the stack and block in exec until it is closed.
 */
#include "window/MessageBox.h"

#include "window/ApplicationTitle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace MainUnit {

QString ProgramTitle() {
    return QString::fromStdString(
        ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

TMessageBox::TMessageBox(const QString& Text, QWidget* Parent)
    : QDialog(Parent), FText(new QLabel(Text, this)), FOk(new QPushButton(tr("OK"), this)) {
    setObjectName("MessageBox");
    setWindowTitle(ProgramTitle());
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    FText->setObjectName("Text");
    // Markup in Text is shown literally instead of being rendered.
    FText->setTextFormat(Qt::PlainText);
    FText->setTextInteractionFlags(Qt::NoTextInteraction);
    FOk->setObjectName("OK");
    // Enter presses the default button; Escape rejects the dialog, which closes it the same way.
    FOk->setDefault(true);
    FOk->setAutoDefault(true);
    FOk->setMinimumWidth(75);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(16, 16, 16, 12);
    Layout->setSpacing(14);
    Layout->addWidget(FText);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(FOk);
    Buttons->addStretch();
    Layout->addLayout(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    FOk->setFocus();

    // Centred on the screen, not over the main window; a position set before showing is kept.
    Layout->activate();
    // The size must be final before the centring below reads it: a 300x120 box on a 1920x1040 area
    // at the origin lands at 810,460.
    adjustSize();
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        QRect Box = geometry();
        Box.moveCenter(Screen->availableGeometry().center());
        move(Box.topLeft());
    }
}

void ShowMessage(const QString& Text) {
    TMessageBox Box(Text);
    Box.exec();
}

void ShowErrorBox(const QString& Text) {
    QMessageBox Box(QMessageBox::Critical, ProgramTitle(), Text, QMessageBox::Ok);
    Box.setObjectName("ErrorBox");
    Box.exec();
}

} // namespace MainUnit
