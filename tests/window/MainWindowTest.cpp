// The main window driven headless: design values, run states, speed, tab order, colour menus,
// random colours, a run to a solution, errors at a handler's boundary and closing.

#include "formats/Session.h"
#include "window/ApplicationTitle.h"
#include "window/FitnessChart.h"
#include "window/MainUnit.h"
#include "window/MessageBox.h"
#include <Quenlor/Random.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <memory>

using namespace MainUnit;

namespace {

// Several tests rest on what this seed makes happen: a solution within 200000 ticks, none in the
// 40 ticks of the turnover test, a stop in the scripted session and a perfect network within 100
// generations. Another value can fail them although the window works.
constexpr std::uint32_t Seed = 20240501;

// Turns a palette colour back into the TColor form the cycle uses, so that labels and ChosenColors
// can be compared directly. Labels draw with the WindowText role, push buttons with ButtonText,
// hence ButtonColor.
TColor FontColor(const QWidget* Widget, QPalette::ColorRole Role = QPalette::WindowText) {
    return ToTColor(Widget->palette().color(Role));
}

TColor ButtonColor(const QPushButton* Button) {
    return FontColor(Button, QPalette::ButtonText);
}

// Waits until the window is active, since hasFocus() and focusWidget() answer for the active
// window only. QVERIFY leaves its function with a bare return, which a function that returns a
// pointer cannot use, so a failure here only warns and shows up in the caller's focus checks.
std::unique_ptr<TMain> OpenMain(std::optional<std::uint32_t> WithSeed = Seed) {
    auto Main = std::make_unique<TMain>(WithSeed);
    Main->show();
    QApplication::setActiveWindow(Main.get());
    if (!QTest::qWaitForWindowActive(Main.get()))
        qWarning("the main window did not become active");
    return Main;
}

// What a modal box showed before the watcher closed it.
struct TSeenBox {
    // Stays false until a box has been seen, which lets a test wait for the first one with
    // QTRY_VERIFY.
    bool Seen = false;
    QString Kind; // "message" or "error"
    QString Title;
    QString Text;
    bool HasIcon = false;
    int Buttons = 0;
    // Taken with the window frame, as the centring check measures the whole box.
    QRect Geometry;
};

// Waits in the event loop for the next modal box, records it and presses Key in it, as a user
// would. Modal boxes run their own loop, so the watcher runs inside it.
class TBoxCloser : public QObject {
  public:
    // A closer must exist before the call that opens a box: that call does not return until the
    // box is closed, so nothing after it could press the key. Polling every 5 ms goes on for the
    // object's lifetime, so one closer serves a series of boxes.
    explicit TBoxCloser(Qt::Key Key = Qt::Key_Return) : Key(Key) {
        connect(&Poll, &QTimer::timeout, this, [this] { Look(); });
        Poll.start(5);
    }
    TSeenBox Box;
    // Counts key presses, which is one per box as long as the key does close it. A box that stays
    // open gets another press at the next poll, so a test that expects 1 also shows that the first
    // press was enough.
    int Closed = 0;

  private:
    void Look() {
        QWidget* Modal = QApplication::activeModalWidget();
        if (!Modal || !Modal->isVisible())
            return;
        // Starts from an empty record so that nothing of the previous box stays; Box describes the
        // latest box, while Closed keeps the total.
        Box = {};
        Box.Seen = true;
        Box.Title = Modal->windowTitle();
        Box.Geometry = Modal->frameGeometry();
        if (auto* Message = qobject_cast<TMessageBox*>(Modal)) {
            Box.Kind = "message";
            Box.Text = Message->TextLabel()->text();
            for (const QLabel* Label : Message->findChildren<QLabel*>())
                Box.HasIcon = Box.HasIcon || !Label->pixmap().isNull();
            Box.Buttons = Message->findChildren<QPushButton*>().size();
        } else if (auto* Error = qobject_cast<QMessageBox*>(Modal)) {
            Box.Kind = "error";
            Box.Text = Error->text();
            Box.HasIcon = Error->icon() == QMessageBox::Critical;
            Box.Buttons = Error->buttons().size();
        }
        // The key goes where a user's would, to the widget with the focus. When there is none, or
        // it lies outside the box, the box itself gets the key. Everything is recorded by now,
        // because the press can end the box.
        QWidget* Target = QApplication::focusWidget();
        if (!Target || !Modal->isAncestorOf(Target))
            Target = Modal;
        QTest::keyClick(Target, Key);
        ++Closed;
    }
    Qt::Key Key;
    QTimer Poll;
};

// Runs ticks as the timer would, until the run stops or Limit ticks have run.
int TickUntilStopped(TMain& Main, int Limit) {
    // The handler is called directly, with no return to the event loop between ticks, so the real
    // timer adds none of its own and the count is exact. A result equal to Limit can mean that the
    // run never stopped.
    int Ticks = 0;
    while (Main.AITimer->isActive() && Ticks < Limit) {
        Main.RunHandler(&TMain::AITimerTimer);
        ++Ticks;
    }
    return Ticks;
}

// Sends the context-menu event itself, so the tests do not depend on how the platform makes one
// from a mouse press. The global form of point (5, 5) is where colourMenuChoice expects the menu.
void RightClick(QWidget* Widget) {
    const QPoint At(5, 5);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, At, Widget->mapToGlobal(At));
    QApplication::sendEvent(Widget, &Event);
}

} // namespace

// Drives real TMain windows through clicks, keys and direct calls of the tick handler, and
// compares what they show with the evaluation cycle underneath. Qt Test runs the private slots in
// the order declared here, and a slot ending in _data supplies the rows for the slot of the same
// name. Tests that need a window open their own, so what can pass from one to the next is
// process-wide state, such as the default locale, the clipboard and the library's random state.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void designValues();
    void componentPlaces_data();
    void componentPlaces();
    void startStopStart();
    void spaceAtStartUpStarts();
    void timerIntervalFollowsTheSpeedBoxOnceChanged();
    void speedBoxAtItsLimits();
    void speedBoxRefusesTyping();
    void pressingAnArrowMovesTheFocusAndSettlesTheOtherBox();
    void tabOrder();
    void colourMenuChoice();
    void everyColourMenuItem();
    void onlyColourLabelsHavePopupMenus();
    void randomColorsMakesTheSameDrawsAsRandomizeColors();
    void readOnlyBoxesCopyButRefuseTyping();
    void turnoverShowsTheCycleAndReadsTheOptions();
    void runToASolution();
    void messageBoxKeys_data();
    void messageBoxKeys();
    void errorInATickIsShownAndTheWindowGoesOn();
    void theMostGenerationsStopTheRun();
    void sizeErrorEndsTheProgram();
    void closingWhileRunning();
    void recordedSessionReplaysHeadless();
    void recordingThatCannotBeWrittenSaysSo();
    void chartFollowsTurnoversAndClosesWithTheWindow();
};

// Pins the state of a window nobody has touched yet. Later tests start from these values, such as
// the red colours, the speed of 20 and the stopped timer, so a deliberate change here means a look
// at those tests too.
void MainWindowTest::designValues() {
    auto Main = OpenMain();
    QCOMPARE(Main->windowTitle(), QString("Quenlor Test - Pattern Recognition"));
    QCOMPARE(Main->size(), QSize(305, 490));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(Main->minimumSize(), Main->maximumSize());
    QCOMPARE(Main->pos(), QPoint(389, 139));

    for (QLabel* Label : {Main->Color1, Main->Color2, Main->Color3, Main->Color4})
        QCOMPARE(FontColor(Label), clRed);
    QCOMPARE(Main->Cycle()->ChosenColors, (TColorQuad{clRed, clRed, clRed, clRed}));
    const std::array<QLabel*, 4> Guesses{Main->Guess1, Main->Guess2, Main->Guess3, Main->Guess4};
    // Before the first tick the guess labels hold placeholders, Color1 to Color4, rather than
    // guesses.
    for (int K = 0; K < 4; ++K)
        QCOMPARE(Guesses[K]->text(), QString("Color%1").arg(K + 1));
    for (QLineEdit* Box : {Main->GenerationsBox, Main->CurrentChromoBox, Main->TotalFitnessBox,
                           Main->AverageFitnessBox})
        QCOMPARE(Box->text(), QString("0"));
    QCOMPARE(Main->PopulationBox->text(), QString("20"));
    QVERIFY(!Main->RandomizeColorsBox->isChecked());
    QVERIFY(!Main->PerfectScoreBox->isChecked());
    QCOMPARE(Main->AISpeedBox->Text(), QString("20"));
    QCOMPARE(Main->RandomizeColorsIntervalBox->Text(), QString("10"));
    QVERIFY(!Main->AITimer->isActive());
    // The timer starts with its own 100 ms, not with the 20 the speed box shows;
    // timerIntervalFollowsTheSpeedBoxOnceChanged covers the moment the box takes over.
    QCOMPARE(Main->AITimer->interval(), 100);
    QCOMPARE(Main->AITimer->timerType(), Qt::PreciseTimer);
    QCOMPARE(Main->StartStopBtn->text(), QString("Start AI"));
    QCOMPARE(ButtonColor(Main->StartStopBtn), clBlack);
    QVERIFY(Main->StartStopBtn->font().bold());
    QVERIFY(Main->RandomizeColorsBtn->font().bold());
    QVERIFY(!Main->Color1->font().bold());
    QCOMPARE(Main->font().pixelSize(), 11);
    QCOMPARE(Main->Label6->font().pixelSize(), 9);
    QVERIFY(Main->StartStopBtn->hasFocus());
    QCOMPARE(Main->StartStopBtn->property("Tag").toInt(), 0);

    // A screen reader can name and read every box.
    for (const auto& [Box, Name] :
         {std::pair<QWidget*, const char*>{Main->GenerationsBox, "Current Generation:"},
          {Main->CurrentChromoBox, "Current Chromosome:"},
          {Main->TotalFitnessBox, "Total Fitness:"},
          {Main->AverageFitnessBox, "Average Fitness:"},
          {Main->PopulationBox, "Population:"},
          {Main->AISpeedBox->Editor(), "AI Speed"}}) {
        QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Box);
        QVERIFY(Accessible);
        QCOMPARE(Accessible->text(QAccessible::Name), QString(Name));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(Main->PopulationBox)->text(QAccessible::Value),
             QString("20"));
}

// One row per component, so each is reported by name and checked in a window of its own.
// Rectangles are x, y, width and height relative to the parent: StartStopBtn at (188, 112) inside
// GroupBox1 at (8, 32) lies at (196, 144) in the window.
void MainWindowTest::componentPlaces_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Parent");
    QTest::addColumn<QRect>("Geometry");
    QTest::addColumn<QString>("Caption");
    struct TRow {
        const char* Name;
        const char* Parent;
        QRect Geometry;
        const char* Caption;
    };
    const TRow Rows[] = {
        {"GroupBox1", "Main", {8, 32, 289, 145}, " Right-Click to choose colors for AI to guess "},
        {"StartStopBtn", "GroupBox1", {188, 112, 89, 25}, "Start AI"},
        {"RandomizeColorsBox", "GroupBox1", {16, 72, 137, 17}, "Randomize colors every"},
        {"RandomizeColorsIntervalBox", "GroupBox1", {152, 72, 41, 22}, "10"},
        {"RandomizeColorsBtn", "GroupBox1", {16, 112, 97, 25}, "Random Colors"},
        {"GroupBox2", "Main", {8, 184, 289, 73}, " The AI's guess "},
        {"GenerationsBox", "Main", {232, 304, 57, 21}, "0"},
        {"AISpeedBox", "Main", {144, 8, 49, 22}, "20"},
        {"CurrentChromoBox", "Main", {232, 272, 57, 21}, "0"},
        {"GroupBox3", "Main", {8, 336, 289, 121}, " Statistics "},
        {"TotalFitnessBox", "GroupBox3", {112, 28, 41, 21}, "0"},
        {"AverageFitnessBox", "GroupBox3", {112, 52, 41, 21}, "0"},
        {"PerfectScoreBox",
         "GroupBox3",
         {8, 88, 249, 17},
         "Stop when all Chromosomes get perfect ONLY!"},
        {"PopulationBox", "GroupBox3", {240, 28, 41, 21}, "20"},
    };
    for (const TRow& Row : Rows)
        QTest::newRow(Row.Name) << QString(Row.Name) << QString(Row.Parent) << Row.Geometry
                                << QString(Row.Caption);
}

void MainWindowTest::componentPlaces() {
    // QFETCH looks a column up by the variable's name, so these names must match those given to
    // addColumn.
    QFETCH(QString, Name);
    QFETCH(QString, Parent);
    QFETCH(QRect, Geometry);
    QFETCH(QString, Caption);
    auto Main = OpenMain();
    auto* Widget = Main->findChild<QWidget*>(Name);
    QVERIFY(Widget);
    QCOMPARE(Widget->parentWidget()->objectName(), Parent);
    QCOMPARE(Widget->geometry(), Geometry);
    // The caption sits in a different property for each kind of widget; QAbstractButton covers
    // push buttons and check boxes alike. A widget of no listed kind leaves Shown empty and fails,
    // since no row has an empty caption.
    QString Shown;
    if (auto* Group = qobject_cast<QGroupBox*>(Widget))
        Shown = Group->title();
    else if (auto* Button = qobject_cast<QAbstractButton*>(Widget))
        Shown = Button->text();
    else if (auto* Edit = qobject_cast<QLineEdit*>(Widget))
        Shown = Edit->text();
    else if (auto* Spin = qobject_cast<TSpinEdit*>(Widget))
        Shown = Spin->Text();
    QCOMPARE(Shown, Caption);
}

// A stopped run is picked up where it stood. With 20 chromosomes, ticks 1 to 20 finish one
// generation and ticks 21 and 22 bring the index to 2; after a stop and a start the next tick
// shows 3, not 1.
void MainWindowTest::startStopStart() {
    auto Main = OpenMain();
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QCOMPARE(Main->StartStopBtn->text(), QString("Stop AI"));
    QCOMPARE(ButtonColor(Main->StartStopBtn), clGreen);
    QVERIFY(Main->AITimer->isActive());
    for (int I = 0; I < 22; ++I)
        Main->RunHandler(&TMain::AITimerTimer);

    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QCOMPARE(Main->StartStopBtn->text(), QString("Start AI"));
    QCOMPARE(ButtonColor(Main->StartStopBtn), clMaroon);
    QVERIFY(!Main->AITimer->isActive());
    // Stopping keeps the index and the generation count.
    QCOMPARE(Main->CurrentChromoBox->text(), QString("2"));
    QCOMPARE(Main->GenerationsBox->text(), QString("1"));

    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QCOMPARE(Main->StartStopBtn->text(), QString("Stop AI"));
    QCOMPARE(ButtonColor(Main->StartStopBtn), clGreen);
    QVERIFY(Main->AITimer->isActive());
    Main->RunHandler(&TMain::AITimerTimer);
    QCOMPARE(Main->CurrentChromoBox->text(), QString("3"));
    QCOMPARE(Main->StartStopBtn->property("Tag").toInt(), 3);
    QCOMPARE(Main->GenerationsBox->text(), QString("1"));
}

// Space goes to whatever has the focus, not to the button by name, so this also fails when the
// start-up focus moves.
void MainWindowTest::spaceAtStartUpStarts() {
    auto Main = OpenMain();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(Main->StartStopBtn->text(), QString("Stop AI"));
    QVERIFY(Main->AITimer->isActive());
}

void MainWindowTest::timerIntervalFollowsTheSpeedBoxOnceChanged() {
    auto Main = OpenMain();
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QCOMPARE(Main->AITimer->interval(), 100); // although the box shows 20
    QCOMPARE(Main->AISpeedBox->Value(), 20);

    // It is the box's change that sets the interval: stepping to 21 gives 21 ms, and stepping back
    // to 20 gives 20 ms, although the untouched box showing the same 20 left the timer at 100.
    QTest::mouseClick(Main->AISpeedBox->UpButton(), Qt::LeftButton);
    QCOMPARE(Main->AISpeedBox->Text(), QString("21"));
    QCOMPARE(Main->AITimer->interval(), 21);
    QTest::mouseClick(Main->AISpeedBox->DownButton(), Qt::LeftButton);
    QCOMPARE(Main->AISpeedBox->Text(), QString("20"));
    QCOMPARE(Main->AITimer->interval(), 20);
    QVERIFY(Main->AITimer->isActive());
    // The new interval restarted the period.
    QVERIFY(Main->AITimer->remainingTime() <= 20);

    // With the timer off the interval holds from the next start.
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QTest::keyClick(Main->AISpeedBox->Editor(), Qt::Key_Down);
    QCOMPARE(Main->AITimer->interval(), 19);
    QVERIFY(!Main->AITimer->isActive());
}

// At 400 and at 1, the ends of the range, one more step by key or by arrow must change nothing.
void MainWindowTest::speedBoxAtItsLimits() {
    auto Main = OpenMain();
    for (const auto& [Limit, Key] : {std::pair{400, Qt::Key_Up}, {1, Qt::Key_Down}}) {
        Main->AISpeedBox->SetValue(Limit);
        QCOMPARE(Main->AITimer->interval(), Limit);
        // The spy starts after SetValue, so it does not count the change that brings the box to
        // its limit.
        QSignalSpy Changes(Main->AISpeedBox, &TSpinEdit::Change);
        Main->AISpeedBox->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Key);
        QTest::mouseClick(Key == Qt::Key_Up ? Main->AISpeedBox->UpButton()
                                            : Main->AISpeedBox->DownButton(),
                          Qt::LeftButton);
        QCOMPARE(Main->AISpeedBox->Text(), QString::number(Limit));
        QCOMPARE(Changes.count(), 0);
        QCOMPARE(Main->AITimer->interval(), Limit);
    }
}

void MainWindowTest::speedBoxRefusesTyping() {
    auto Main = OpenMain();
    Main->AISpeedBox->setFocus();
    QSignalSpy Refused(Main->AISpeedBox, &TSpinEdit::Refused);
    QTest::keyClicks(QApplication::focusWidget(), "5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // One refusal for the typed digit and one for Backspace, which would have changed the text as
    // well.
    QCOMPARE(Refused.count(), 2);
    QCOMPARE(Main->AISpeedBox->Text(), QString("20"));
    QCOMPARE(Main->AITimer->interval(), 100);
}

// An out-of-range 0 may stand while its box has the focus, and is read as 0. Losing the focus
// settles it to 1. The press on the other box's arrow must therefore take the focus and not just
// step the value.
void MainWindowTest::pressingAnArrowMovesTheFocusAndSettlesTheOtherBox() {
    auto Main = OpenMain();
    TSpinEdit* Interval = Main->RandomizeColorsIntervalBox;
    Interval->setFocus();
    Interval->Editor()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "0");
    QCOMPARE(Interval->Text(), QString("0"));
    QCOMPARE(Interval->Value(), 0);

    QTest::mouseClick(Main->AISpeedBox->UpButton(), Qt::LeftButton);
    QVERIFY(Main->AISpeedBox->hasFocus());
    QCOMPARE(Interval->Text(), QString("1"));
    QCOMPARE(Main->AISpeedBox->Text(), QString("21"));
}

// The start button stands at both ends of the list, so the last Tab checks that the order wraps
// round to the first widget.
void MainWindowTest::tabOrder() {
    auto Main = OpenMain();
    const std::vector<QWidget*> Expected{
        Main->StartStopBtn,       Main->RandomizeColorsBox, Main->RandomizeColorsIntervalBox,
        Main->RandomizeColorsBtn, Main->GenerationsBox,     Main->AISpeedBox,
        Main->CurrentChromoBox,   Main->TotalFitnessBox,    Main->AverageFitnessBox,
        Main->PerfectScoreBox,    Main->PopulationBox,      Main->StartStopBtn};
    QVERIFY(Expected[0]->hasFocus());
    for (std::size_t I = 1; I < Expected.size(); ++I) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(Expected[I]->hasFocus(),
                 qPrintable(QString("Tab %1 gave %2, expected %3")
                                .arg(I)
                                .arg(QApplication::focusWidget()->objectName(),
                                     Expected[I]->objectName())));
    }
    // And back again.
    for (std::size_t I = Expected.size() - 1; I-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(Expected[I]->hasFocus());
    }
}

void MainWindowTest::colourMenuChoice() {
    auto Main = OpenMain();
    const QString GuessBefore = Main->Guess3->text();
    RightClick(Main->Color3);
    // Unlike a message box, the menu does not hold up the call that opens it, so the test itself
    // can wait for it and click in it.
    QTRY_VERIFY(Main->ColorSelector3->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), Main->ColorSelector3);
    // At the pointer.
    QCOMPARE(Main->ColorSelector3->pos(), Main->Color3->mapToGlobal(QPoint(5, 5)));
    QStringList Captions;
    for (const QAction* Item : Main->ColorSelector3->actions()) {
        Captions << Item->text();
        QVERIFY(!Item->isCheckable());
        QVERIFY(Item->shortcut().isEmpty());
    }
    QCOMPARE(Captions, QStringList({"Red", "Violet", "Blue", "Green", "Yellow", "Olive"}));

    // Clicks the place where the item is drawn instead of triggering the action, so the whole way
    // from pointer to colour is covered; everyColourMenuItem takes the short way through all
    // items.
    const QRect Olive = Main->ColorSelector3->actionGeometry(Main->Olive3);
    QTest::mouseClick(Main->ColorSelector3, Qt::LeftButton, {}, Olive.center());
    QTRY_VERIFY(!Main->ColorSelector3->isVisible());

    QCOMPARE(FontColor(Main->Color3), clOlive);
    QCOMPARE(Main->Color3->text(), QString("Color3"));
    // The choice must reach the cycle in the third place only, while the captions, the other
    // labels and the run stay as they were.
    QCOMPARE(Main->Cycle()->ChosenColors, (TColorQuad{clRed, clRed, clOlive, clRed}));
    for (QLabel* Label : {Main->Color1, Main->Color2, Main->Color4})
        QCOMPARE(FontColor(Label), clRed);
    QCOMPARE(Main->Guess3->text(), GuessBefore);
    QVERIFY(!Main->AITimer->isActive());
    QCOMPARE(Main->CurrentChromoBox->text(), QString("0"));
}

// Each of the 24 items must set its own colour in its own place. Items follow ColorTable row by
// row and are named by caption and place, such as Olive3, so a reordered table or menu shows up
// here.
void MainWindowTest::everyColourMenuItem() {
    auto Main = OpenMain();
    const std::array<QMenu*, 4> Menus{Main->ColorSelector1, Main->ColorSelector2,
                                      Main->ColorSelector3, Main->ColorSelector4};
    const std::array<QLabel*, 4> Labels{Main->Color1, Main->Color2, Main->Color3, Main->Color4};
    for (std::size_t K = 0; K < 4; ++K) {
        QCOMPARE(Menus[K]->objectName(), QString("ColorSelector%1").arg(K + 1));
        const QList<QAction*> Items = Menus[K]->actions();
        QCOMPARE(Items.size(), 6);
        for (std::size_t Row = 0; Row < 6; ++Row) {
            QAction* Item = Items[static_cast<qsizetype>(Row)];
            QCOMPARE(Item->objectName(),
                     QString("%1%2").arg(QString::fromUtf8(ColorTable[Row].Caption)).arg(K + 1));
            Item->trigger();
            QCOMPARE(Main->Cycle()->ChosenColors[K], ColorTable[Row].Color);
            QCOMPARE(FontColor(Labels[K]), ColorTable[Row].Color);
        }
    }
    // The last item of each menu is Olive.
    QCOMPARE(Main->Cycle()->ChosenColors, (TColorQuad{clOlive, clOlive, clOlive, clOlive}));
}

// A QLineEdit has an edit menu of its own by default, and an ignored context-menu event passes on
// to the parent widgets, so this covers both the widgets and the window behind them.
void MainWindowTest::onlyColourLabelsHavePopupMenus() {
    auto Main = OpenMain();
    const std::vector<QWidget*> Others{Main->Guess1,
                                       Main->Guess4,
                                       Main->GroupBox1,
                                       Main->StartStopBtn,
                                       Main->GenerationsBox,
                                       Main->AISpeedBox->Editor(),
                                       Main->RandomizeColorsIntervalBox->Editor(),
                                       Main->PopulationBox,
                                       Main.get()};
    for (QWidget* Widget : Others) {
        RightClick(Widget);
        // A menu could still come up from the event loop, so it gets a little time before the test
        // concludes that there is none.
        QTest::qWait(20);
        QVERIFY2(!QApplication::activePopupWidget(), qPrintable(Widget->objectName()));
    }
}

// The random state belongs to the library, not to the window, so it can be read before the click,
// wound back and used again. Equal colours alone could hide an extra draw; the equal end state
// rules that out.
void MainWindowTest::randomColorsMakesTheSameDrawsAsRandomizeColors() {
    auto Main = OpenMain();
    const std::uint32_t Before = Quenlor::RandSeed();
    QTest::mouseClick(Main->RandomizeColorsBtn, Qt::LeftButton);
    const std::uint32_t After = Quenlor::RandSeed();

    Quenlor::SetRandSeed(Before);
    TColorQuad Expected{clRed, clRed, clRed, clRed};
    RandomizeColors(Expected);
    QCOMPARE(Quenlor::RandSeed(), After); // exactly the four draws and nothing else
    QCOMPARE(Main->Cycle()->ChosenColors, Expected);
    const std::array<QLabel*, 4> Labels{Main->Color1, Main->Color2, Main->Color3, Main->Color4};
    for (std::size_t K = 0; K < 4; ++K)
        QCOMPARE(FontColor(Labels[K]), Expected[K]);
    // It starts nothing.
    QVERIFY(!Main->AITimer->isActive());
    QCOMPARE(Main->StartStopBtn->text(), QString("Start AI"));
    QCOMPARE(Main->CurrentChromoBox->text(), QString("0"));
}

void MainWindowTest::readOnlyBoxesCopyButRefuseTyping() {
    auto Main = OpenMain();
    for (QLineEdit* Box : {Main->GenerationsBox, Main->CurrentChromoBox, Main->TotalFitnessBox,
                           Main->AverageFitnessBox, Main->PopulationBox}) {
        const QString Text = Box->text();
        Box->setFocus(Qt::TabFocusReason);
        QVERIFY(Box->hasFocus());
        QTest::keyClicks(Box, "57");
        QTest::keyClick(Box, Qt::Key_Backspace);
        // The 9 differs from the text of each box, so a paste would show in the box and a cut in
        // the clipboard. Select-all comes before them because cut and copy do nothing without a
        // selection.
        QApplication::clipboard()->setText("9");
        QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(Box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(Box->text(), Text);
        QCOMPARE(QApplication::clipboard()->text(), QString("9"));
        QTest::keyClick(Box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), Text);
    }
}

void MainWindowTest::turnoverShowsTheCycleAndReadsTheOptions() {
    // New colours at every turnover, and the average in the user's decimal format.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TFixedOptions Options;
    Options.Randomize = true;
    Options.Interval = 1;
    // The cycle alone, under the same options, gives the expected values. It finishes before the
    // window opens, since both runs draw from the library's random state and would otherwise take
    // each other's numbers.
    TEvaluationCycle Reference(Seed);
    // Forty ticks are two turnovers of 20 chromosomes, hence the 2 in the generations box and the
    // 20 in the index box below.
    for (int I = 0; I < 40; ++I)
        Reference.Tick(Options);

    auto Main = OpenMain(Seed);
    Main->RandomizeColorsBox->setChecked(true);
    Main->RandomizeColorsIntervalBox->SetText("1");
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    TBoxCloser Closer; // should this seed ever end the run early, fail rather than hang
    for (int I = 0; I < 40; ++I)
        Main->RunHandler(&TMain::AITimerTimer);
    // Put back before the first check, because a failing QCOMPARE leaves the function and would
    // hand the German locale to the later tests.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(Closer.Closed, 0);
    QVERIFY(Main->AITimer->isActive());

    QCOMPARE(Main->Cycle()->ChosenColors, Reference.ChosenColors);
    const std::array<QLabel*, 4> Labels{Main->Color1, Main->Color2, Main->Color3, Main->Color4};
    const std::array<QLabel*, 4> Guesses{Main->Guess1, Main->Guess2, Main->Guess3, Main->Guess4};
    for (std::size_t K = 0; K < 4; ++K) {
        QCOMPARE(FontColor(Labels[K]), Reference.ChosenColors[K]);
        QCOMPARE(FontColor(Guesses[K]), Reference.Guesses[K].Color);
        QCOMPARE(Guesses[K]->text(), QString::fromStdString(Reference.Guesses[K].Text()));
    }
    QCOMPARE(Main->CurrentChromoBox->text(), QString("20"));
    QCOMPARE(Main->GenerationsBox->text(), QString("2"));
    QCOMPARE(Main->TotalFitnessBox->text(), QString::number(Reference.TotalFitness));
    QCOMPARE(Main->AverageFitnessBox->text(),
             QString::fromStdString(AverageFitnessText(Reference.TotalFitness, ',')));
    // The box keeps the text written during the ticks, so the comma is there although the locale
    // has been put back.
    QVERIFY(Main->AverageFitnessBox->text().contains(','));
}

void MainWindowTest::runToASolution() {
    // The same seed run by the core alone tells where the run must stop and what it says.
    std::string ExpectedMessage;
    int ExpectedTicks = 0;
    {
        TEvaluationCycle Reference(Seed);
        const TFixedOptions Options;
        // The bound keeps a seed without a solution from running for ever; the message then stays
        // empty and the check after the loop fails.
        for (; ExpectedTicks < 200000;) {
            ++ExpectedTicks;
            const TTickReport Report = Reference.Tick(Options);
            if (Report.Stop != TStop::None) {
                ExpectedMessage = Report.Message;
                break;
            }
        }
        QVERIFY(!ExpectedMessage.empty());
    }

    auto Main = OpenMain(Seed);
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    TBoxCloser Closer(Qt::Key_Return);
    // The 100 ticks to spare tell a window that stops late from one that stops on time, and still
    // end a run that never stops.
    const int Ticks = TickUntilStopped(*Main, ExpectedTicks + 100);
    QCOMPARE(Ticks, ExpectedTicks);
    QVERIFY(Closer.Box.Seen);
    QCOMPARE(Closer.Closed, 1);
    QCOMPARE(Closer.Box.Kind, QString("message"));
    QCOMPARE(Closer.Box.Text, QString::fromStdString(ExpectedMessage));
    QCOMPARE(Closer.Box.Title, ProgramTitle());
    QVERIFY(!Closer.Box.HasIcon);
    QCOMPARE(Closer.Box.Buttons, 1);
    // Centred on the screen, give or take the rounding of odd sizes.
    const QPoint Off = Closer.Box.Geometry.center() -
                       QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2(Off.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(Off.x()).arg(Off.y())));

    QVERIFY(!Main->AITimer->isActive());
    QCOMPARE(Main->StartStopBtn->text(), QString("Start AI"));
    QCOMPARE(ButtonColor(Main->StartStopBtn), clMaroon);
    // The solving guesses are on show: every guess has its chosen colour.
    const std::array<QLabel*, 4> Guesses{Main->Guess1, Main->Guess2, Main->Guess3, Main->Guess4};
    for (QLabel* Guess : Guesses)
        QCOMPARE(FontColor(Guess), clRed);
    QCOMPARE(Main->Guess1->text(), QString("100"));
}

void MainWindowTest::messageBoxKeys_data() {
    QTest::addColumn<int>("Key");
    // Return and keypad Enter are different key codes in Qt, so each has its own row. Space
    // presses a button only when that button has the focus.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space on OK") << int(Qt::Key_Space);
}

void MainWindowTest::messageBoxKeys() {
    QFETCH(int, Key);
    TBoxCloser Closer(static_cast<Qt::Key>(Key));
    ShowMessage("Chromosome8 found a Solution in 0 generations!");
    // Returning at all means the key closed the box.
    QCOMPARE(Closer.Closed, 1);
    QCOMPARE(Closer.Box.Text, QString("Chromosome8 found a Solution in 0 generations!"));
    // The title is worked out from the path of the running program, here the test program, so the
    // expected text is not written out.
    QCOMPARE(Closer.Box.Title, QString::fromStdString(ApplicationTitle(
                                   QCoreApplication::applicationFilePath().toStdString())));
}

// An ordinary error is shown with an icon and leaves the run and the program going;
// sizeErrorEndsTheProgram covers the kind that does not.
void MainWindowTest::errorInATickIsShownAndTheWindowGoesOn() {
    auto Main = OpenMain();
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    // A wrong genome length makes the library refuse the turnover on the 20th tick.
    Main->Cycle()->NumWeights = 30;
    TBoxCloser Closer(Qt::Key_Escape);
    // The error belongs to the turnover, so 19 ticks pass quietly and exactly one box comes up.
    for (int I = 0; I < 20; ++I)
        Main->RunHandler(&TMain::AITimerTimer);
    QCOMPARE(Closer.Closed, 1);
    QCOMPARE(Closer.Box.Kind, QString("error"));
    QVERIFY(Closer.Box.HasIcon);
    QCOMPARE(Closer.Box.Buttons, 1);
    QCOMPARE(Closer.Box.Title, ProgramTitle());
    QVERIFY2(Closer.Box.Text.contains("weight count 30"), qPrintable(Closer.Box.Text));

    // The window goes on: the timer kept its state and the next tick runs.
    QVERIFY(Main->isVisible());
    QVERIFY(Main->AITimer->isActive());
    QCOMPARE(Main->StartStopBtn->text(), QString("Stop AI"));
    // With the right length back, the next tick must go on with chromosome 1 and not run into the
    // failed turnover again.
    Main->Cycle()->NumWeights = 29;
    Main->RunHandler(&TMain::AITimerTimer);
    QCOMPARE(Main->CurrentChromoBox->text(), QString("1"));
    QCOMPARE(Main->ExitStatus(), 0);
}

void MainWindowTest::theMostGenerationsStopTheRun() {
    auto Main = OpenMain();
    // The last tick of the last generation a run can have: the next one would pass it.
    TEvaluationCycle& Cycle = *Main->Cycle();
    // Writing the counters reaches at once a limit no test could wait for. The number the message
    // must name, 2147483647, is the largest signed 32-bit integer.
    Cycle.GenerationCount = MostGenerations;
    // Tag counts from 0, so with 20 chromosomes it is 19 before the tick that turns the population
    // over.
    Cycle.Tag = PopulationSize - 1;
    Cycle.TickCount = MostTicks;
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    TBoxCloser Closer(Qt::Key_Escape);
    Main->RunHandler(&TMain::AITimerTimer);
    QTRY_COMPARE(Closer.Closed, 1);
    QCOMPARE(Closer.Box.Kind, QString("error"));
    QVERIFY2(Closer.Box.Text.contains("2147483647"), qPrintable(Closer.Box.Text));
    QVERIFY(!Main->AITimer->isActive());
    QCOMPARE(Main->StartStopBtn->text(), QString("Start AI"));
    QCOMPARE(Cycle.GenerationCount, MostGenerations); // nothing wrapped
    QCOMPARE(Cycle.TickCount, MostTicks);
    QCOMPARE(Main->ExitStatus(), 0);
}

// Unlike an ordinary error, this one comes in a plain message box, after which the window closes
// itself and leaves a non-zero exit status for the program to end with.
void MainWindowTest::sizeErrorEndsTheProgram() {
    auto Main = OpenMain();
    QSignalSpy Freed(Main.get(), &TMain::PopulationFreed);
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    // A chromosome one gene short: copying the networks into it is a size error.
    Main->Cycle()->Chromosomes[3] = Quenlor::TChromosome(28);
    TBoxCloser Closer(Qt::Key_Return);
    for (int I = 0; I < 20; ++I)
        Main->RunHandler(&TMain::AITimerTimer);
    QCOMPARE(Closer.Closed, 1);
    QCOMPARE(Closer.Box.Kind, QString("message"));
    QVERIFY(!Closer.Box.HasIcon);
    QCOMPARE(Closer.Box.Text,
             QString("ERROR <TChromosome.PutChromo>: Non-Equal Array Sizes! tried<29> actual<28>"));

    QVERIFY(!Main->isVisible());
    QVERIFY(!Main->AITimer->isActive());
    QCOMPARE(Main->ExitStatus(), SizeErrorExitStatus);
    QVERIFY(Main->ExitStatus() != 0);
    // Closing hides the window and stops the timer, but the population goes only when the window
    // object itself is destroyed.
    QCOMPARE(Freed.count(), 0);
    Main.reset();
    QCOMPARE(Freed.count(), 1);
}

void MainWindowTest::closingWhileRunning() {
    auto Main = OpenMain();
    QSignalSpy Freed(Main.get(), &TMain::PopulationFreed);
    QSignalSpy Ticks(Main.get(), &TMain::Ticked);
    // Here the real timer does the ticking, at 1 ms. Five ticks show that it runs, with up to ten
    // seconds allowed for a slow machine.
    Main->AISpeedBox->SetValue(1);
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Ticks.count() >= 5, 10000);

    QVERIFY(Main->close());
    const int TicksAtClose = Ticks.count();
    QVERIFY(!Main->isVisible());
    QVERIFY(!Main->AITimer->isActive());
    // At 1 ms a tick, a timer still running would add to the count within 50 ms, so an unchanged
    // count shows that it has stopped.
    QTest::qWait(50);
    QCOMPARE(Ticks.count(), TicksAtClose);
    QCOMPARE(Main->ExitStatus(), 0);
    QCOMPARE(Freed.count(), 0);
    Main.reset();
    QCOMPARE(Freed.count(), 1);
}

// The window program's way of recording: a session file as the window's observer.
static bool RecordInto(MainUnit::TMain& Main, std::FILE* File) {
    // StartObserving hands its observer the cycle and the option controls only, so the file
    // travels in the lambda, and what RecordSession returns goes back to the window as the
    // observer's answer.
    return Main.StartObserving(
        [File](const MainUnit::TEvaluationCycle& Cycle, const MainUnit::ICycleOptions& Controls) {
            return Headless::Formats::RecordSession(File, Cycle, Controls);
        });
}

// Records a session in the window, replays it in a separate process and expects the same stops at
// the same ticks. Only the file joins the two, so an action missing from the recording, such as a
// colour choice or an option changed between ticks, can show up as a difference.
void MainWindowTest::recordedSessionReplaysHeadless() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath("session.jsonl");
    std::FILE* File = std::fopen(Path.toLocal8Bit().constData(), "w");
    QVERIFY(File != nullptr);

    // A scripted session: every kind of action a user can take, between ticks the timer would
    // have run, with the stops' message boxes closed as a user would.
    QStringList Stops;
    {
        // The window lives in this block alone, so it is gone, and adds nothing more to the file,
        // before the runner reads it.
        auto Main = OpenMain(Seed);
        QVERIFY(RecordInto(*Main, File));
        TBoxCloser Closer(Qt::Key_Return);
        // Runs exactly Count ticks whatever stops come between: a stop leaves the timer off, and
        // the next round clicks Start first. A newly closed box means that this tick stopped the
        // run, and the line built for it has the form in which the runner prints a stop.
        auto Ticks = [&](int Count) {
            for (int N = 0; N < Count; ++N) {
                if (!Main->AITimer->isActive())
                    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton); // start again
                const int Before = Closer.Closed;
                Main->RunHandler(&TMain::AITimerTimer);
                if (Closer.Closed != Before)
                    Stops << QString("{\"tick\":%1,\"stop\":\"%2\"}")
                                 .arg(Main->Cycle()->TickCount)
                                 .arg(Closer.Box.Text);
            }
        };
        QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
        Ticks(4);
        Main->Olive3->trigger();
        Ticks(28);
        QTest::mouseClick(Main->RandomizeColorsBtn, Qt::LeftButton);
        Main->RandomizeColorsBox->setChecked(true);
        Main->RandomizeColorsIntervalBox->SetText("3");
        Ticks(300);
        Main->Blue1->trigger();
        Main->RandomizeColorsIntervalBox->SetText("0"); // read as it stands while typing
        Ticks(200);
        // This click stops the run, or starts it if the last tick had already ended it; Ticks
        // copes with both, since it clicks Start only when the timer is off.
        QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
        Main->PerfectScoreBox->setChecked(true);
        Ticks(100);
        Main->PerfectScoreBox->setChecked(false);
        Main->RandomizeColorsBox->setChecked(false);
        Ticks(2000);
        Main->close();
    }
    // Without a stop, the comparison with the runner's output could match two empty lists and
    // prove nothing about stops.
    QVERIFY2(!Stops.isEmpty(), "the scripted session found no solution");

    QProcess Runner;
    Runner.start(QUENLOR_RUN_PATH, {"--replay", Path});
    QVERIFY(Runner.waitForFinished(60000));
    QCOMPARE(Runner.exitCode(), 0);
    QStringList Lines =
        QString::fromUtf8(Runner.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!Lines.isEmpty());
    // The runner prints a line for each stop and a summary last. Taking the summary off leaves the
    // stops alone, to be matched with the window's.
    const QString Summary = Lines.takeLast();
    QCOMPARE(Lines, Stops);
    QVERIFY2(Summary.contains("\"matchesRecording\":true"), qPrintable(Summary));
    // 4 + 28 + 300 + 200 + 100 + 2000 = 2632, so a change to the count in a Ticks call above
    // changes this number.
    QVERIFY2(Summary.contains("\"ticks\":2632"), qPrintable(Summary));
}

void MainWindowTest::recordingThatCannotBeWrittenSaysSo() {
    // A full device: every write fails, as when the disk fills up during a session.
    std::FILE* Full = std::fopen("/dev/full", "w");
    if (Full == nullptr)
        QSKIP("no /dev/full here");
    auto Main = OpenMain(Seed);
    TBoxCloser Closer(Qt::Key_Return);
    QVERIFY(RecordInto(*Main, Full));
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    // The failure may be reported from the event loop, so the test waits for the box. The real
    // timer can tick meanwhile, which does not matter here.
    QTRY_VERIFY(Closer.Box.Seen);
    QCOMPARE(Closer.Box.Kind, QString("error"));
    QVERIFY(Closer.Box.Text.contains("recording has stopped"));
    QVERIFY(Main->AITimer->isActive()); // the run itself goes on
    Main->RunHandler(&TMain::AITimerTimer);
    QCOMPARE(Closer.Closed, 1); // said once
}

// The chart shows two different things, each on its own axis: the total fitness of each
// generation and how many of its networks guessed all four colours.
void MainWindowTest::chartFollowsTurnoversAndClosesWithTheWindow() {
    auto Main = OpenMain(Seed);
    Main->PerfectScoreBox->setChecked(true); // keep the run going
    auto Chart = OpenFitnessChart(*Main);
    QVERIFY(Chart->isVisible());
    QVERIFY(Chart->x() > Main->frameGeometry().right()); // beside the main window
    QTest::mouseClick(Main->StartStopBtn, Qt::LeftButton);
    QList<int> Totals, Perfects;
    for (int N = 0; N < 100 * 20; ++N) { // the first perfect network comes near generation 50
        // Counted from the population itself just before the tick that turns it over.
        const TEvaluationCycle& Cycle = *Main->Cycle();
        if (Cycle.Tag == Cycle.Settings.Population - 1)
            Perfects << static_cast<int>(
                std::count_if(Cycle.Nets.begin(), Cycle.Nets.end(),
                              [](const Quenlor::TNeuralNet& Net) { return Net.Fitness == 4; }));
        Main->RunHandler(&TMain::AITimerTimer);
        // The index box shows 20 only after a turnover tick, so one total is taken per generation
        // and lines up with the count of perfect networks taken just before that tick.
        if (Main->CurrentChromoBox->text() == "20")
            Totals << Main->TotalFitnessBox->text().toInt();
    }
    QVERIFY(Totals.size() >= 3);
    QCOMPARE(Perfects.size(), Totals.size());
    QCOMPARE(Chart->TotalSeries()->count(), Totals.size());
    QCOMPARE(Chart->PerfectSeries()->count(), Totals.size());
    bool Differ = false, SomePerfect = false;
    for (int G = 0; G < Totals.size(); ++G) {
        // The lists count from 0 and generations from 1, so entry G is the point at x = G + 1.
        QCOMPARE(Chart->TotalSeries()->at(G), QPointF(G + 1, Totals[G]));
        QCOMPARE(Chart->PerfectSeries()->at(G), QPointF(G + 1, Perfects[G]));
        SomePerfect = SomePerfect || Perfects[G] > 0;
        // Scaled alike, the lines would lie on each other; they do not.
        Differ = Differ || Perfects[G] * 4 != Totals[G];
    }
    // With axes up to 80 and 20, the lines meet where the total is 4 times the perfect count: 5
    // perfect networks and a total of 20 coincide, a total of 37 does not. SomePerfect is needed
    // as well, because without perfect networks any total above 0 would make Differ true.
    QVERIFY(SomePerfect);
    QVERIFY(Differ);
    // 80 is 20 networks with the top fitness of 4 each; 20 is all of them perfect.
    QCOMPARE(Chart->TotalAxis()->max(), 80.0);
    QCOMPARE(Chart->PerfectAxis()->max(), 20.0);
    QVERIFY(Chart->TotalSeries()->attachedAxes().contains(Chart->TotalAxis()));
    QVERIFY(Chart->PerfectSeries()->attachedAxes().contains(Chart->PerfectAxis()));
    QVERIFY(Chart->TotalSeries()->pen().color() != Chart->PerfectSeries()->pen().color());

    // Long runs scroll: the latest generations stay in view and old points go.
    for (int G = 1000; G <= 1500; ++G)
        Chart->AddGeneration(G, G % 81, G % 21);
    // Both ends of the visible range keep their point, from 1500 - Span to 1500, which makes Span
    // + 1. The remainders above hold the made-up values within the axes, 0 to 80 and 0 to 20.
    QCOMPARE(Chart->TotalSeries()->count(), TFitnessChart::Span + 1);
    QCOMPARE(Chart->PerfectSeries()->count(), TFitnessChart::Span + 1);
    QCOMPARE(Chart->GenerationAxis()->max(), 1500.0);
    QCOMPARE(Chart->GenerationAxis()->min(), 1500.0 - TFitnessChart::Span);

    Main->close();
    // The test still holds the chart object, so it can be asked after the main window has closed
    // it.
    QVERIFY(!Chart->isVisible());
}

// Supplies a main() that makes the application object and runs the slots. A class with Q_OBJECT in
// a .cpp file needs its generated .moc file included after the class, or the link fails.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
