/*
 * Builds the main window by hand and drives the evaluation cycle from its timer. Clicks, colour
 * choices, speed changes and timeouts enter through RunHandler, which turns an escaping exception
 * into a box. A tick hands the cycle its options, copies the outcome into the boxes and guess
 * labels, then signals listeners such as the fitness chart. The handlers share FCycle, which is
 * null once FormDestroy has run, and FObserver, which is null unless a session is being observed.
 * Colour changes, starts and stops are made first and then passed to Record, so the observer finds
 * them in place.
 */
#include "window/MainUnit.h"

#include "window/MessageBox.h"
#include <Quenlor/Errors.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <exception>

namespace MainUnit {

// A TColor keeps red in its lowest byte, then green, then blue: 0xFF8040 becomes red 0x40, green
// 0x80 and blue 0xFF. Bits above the lowest 24 are ignored.
QColor ToQColor(TColor Color) {
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

TColor ToTColor(const QColor& Color) {
    return static_cast<TColor>(Color.red()) | static_cast<TColor>(Color.green()) << 8 |
           static_cast<TColor>(Color.blue()) << 16;
}

namespace {

// The design's fonts where they are installed, otherwise the nearest of the same pixel size.
QFont DesignFont(const QStringList& Families, int PixelSize, bool Bold = false) {
    const QStringList Installed = QFontDatabase::families();
    QFont Font;
    // The first installed family wins, so the lists run from the wanted font to its substitutes.
    // With none installed the default family stays, but size and weight are still set.
    for (const QString& Family : Families)
        if (Installed.contains(Family, Qt::CaseInsensitive)) {
            Font.setFamily(Family);
            break;
        }
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}

QFont SansFont(bool Bold = false) {
    return DesignFont({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}, 11, Bold);
}

QFont SerifFont() {
    return DesignFont({"MS Serif", "Liberation Serif", "Times New Roman", "DejaVu Serif"}, 9);
}

// Returns early when the colour is already there, since the guess labels are coloured again on
// each tick and setting a palette costs a change event and a repaint.
void SetFontColor(QWidget* Widget, QPalette::ColorRole Role, TColor Color) {
    const QColor Wanted = ToQColor(Color);
    if (Widget->palette().color(Role) == Wanted)
        return;
    QPalette Palette = Widget->palette();
    Palette.setColor(Role, Wanted);
    Widget->setPalette(Palette);
}

// A label sizes itself to its caption, keeping its right edge when right-aligned and its left
// edge otherwise.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top,
                  int Width, Qt::Alignment Align = Qt::AlignLeft) {
    auto* Label = new QLabel(Caption, Parent);
    Label->setObjectName(Name);
    Label->setAlignment(Align | Qt::AlignTop);
    Label->setTextFormat(Qt::PlainText);
    Label->adjustSize();
    // With Left 112 and Width 112 the right edge is 224, so a caption 90 wide starts at 134.
    // Without AlignRight, Width has no effect.
    Label->move(Align & Qt::AlignRight ? Left + Width - Label->width() : Left, Top);
    return Label;
}

void SetCaption(QLabel* Label, const QString& Caption) {
    if (Label->text() == Caption)
        return;
    Label->setText(Caption);
    Label->adjustSize();
}

// Writing the same text again would still drop the user's selection and move the cursor, so a box
// whose figure has not changed is left alone during ticks.
void SetText(QLineEdit* Edit, const QString& Text) {
    if (Edit->text() != Text)
        Edit->setText(Text);
}

QLineEdit* MakeReadOnlyBox(QWidget* Parent, const char* Name, int Left, int Top, int Width) {
    auto* Box = new QLineEdit("0", Parent);
    Box->setObjectName(Name);
    Box->setGeometry(Left, Top, Width, 21);
    // Read-only still takes the focus and lets the text be selected and copied.
    Box->setReadOnly(true);
    Box->setFocusPolicy(Qt::StrongFocus);
    Box->setContextMenuPolicy(Qt::NoContextMenu);
    return Box;
}

// The cycle's text functions are given a single char, so a separator that is longer or outside
// ASCII falls back to a point: a German locale gives ',', while the Arabic U+066B gives '.'.
char DecimalSeparator() {
    const QString Point = QLocale().decimalPoint();
    return Point.size() == 1 && Point[0].unicode() < 0x80 ? static_cast<char>(Point[0].unicode())
                                                          : '.';
}

// Four colour squares: the program's icon.
QIcon ProgramIcon() {
    QPixmap Picture(32, 32);
    Picture.fill(Qt::transparent);
    QPainter Painter(&Picture);
    const std::array<TColor, 4> Colors{clRed, clBlue, clGreen, clYellow};
    for (int I = 0; I < 4; ++I)
        Painter.fillRect((I % 2) * 16 + 1, (I / 2) * 16 + 1, 14, 14, ToQColor(Colors[I]));
    return QIcon(Picture);
}

using THandler = void (TMain::*)();

} // namespace

TMain::TMain(std::optional<std::uint32_t> Seed, QWidget* Parent) : QWidget(Parent), FSeed(Seed) {
    CreateComponents();
    FormCreate();
}

TMain::~TMain() {
    // The timer must not fire into a half-destroyed window.
    AITimer->stop();
    // FormDestroy may have been run before; skipping it then keeps PopulationFreed from being
    // emitted twice.
    if (FCycle)
        FormDestroy();
}

// Each widget, menu and timer made here gets a Qt parent, which deletes it, so the pointers kept
// in the members must not be deleted by hand.
void TMain::CreateComponents() {
    setObjectName("Main");
    setWindowTitle("Quenlor Test - Pattern Recognition");
    setWindowIcon(ProgramIcon());
    setFont(SansFont());
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedSize(305, 490);
    move(389, 139);

    GroupBox1 = new QGroupBox(" Right-Click to choose colors for AI to guess ", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 32, 289, 145);

    const std::array<QLabel**, 4> ColorLabels{&Color1, &Color2, &Color3, &Color4};
    const std::array<QMenu**, 4> Menus{&ColorSelector1, &ColorSelector2, &ColorSelector3,
                                       &ColorSelector4};
    const std::array<std::array<QAction * TMain::*, 6>, 4> Items{{
        {&TMain::Red1, &TMain::Violet1, &TMain::Blue1, &TMain::Green1, &TMain::Yellow1,
         &TMain::Olive1},
        {&TMain::Red2, &TMain::Violet2, &TMain::Blue2, &TMain::Green2, &TMain::Yellow2,
         &TMain::Olive2},
        {&TMain::Red3, &TMain::Violet3, &TMain::Blue3, &TMain::Green3, &TMain::Yellow3,
         &TMain::Olive3},
        {&TMain::Red4, &TMain::Violet4, &TMain::Blue4, &TMain::Green4, &TMain::Yellow4,
         &TMain::Olive4},
    }};
    const std::array<std::array<THandler, 6>, 4> Handlers{{
        {&TMain::Red1Click, &TMain::Violet1Click, &TMain::Blue1Click, &TMain::Green1Click,
         &TMain::Yellow1Click, &TMain::Olive1Click},
        {&TMain::Red2Click, &TMain::Violet2Click, &TMain::Blue2Click, &TMain::Green2Click,
         &TMain::Yellow2Click, &TMain::Olive2Click},
        {&TMain::Red3Click, &TMain::Violet3Click, &TMain::Blue3Click, &TMain::Green3Click,
         &TMain::Yellow3Click, &TMain::Olive3Click},
        {&TMain::Red4Click, &TMain::Violet4Click, &TMain::Blue4Click, &TMain::Green4Click,
         &TMain::Yellow4Click, &TMain::Olive4Click},
    }};
    for (int K = 0; K < 4; ++K) {
        const QString Number = QString::number(K + 1);
        QLabel* Label = MakeLabel(GroupBox1, "", "Color" + Number, 30 + 60 * K, 32, 30);
        Label->setObjectName("Color" + Number);
        SetFontColor(Label, QPalette::WindowText, clRed);
        *ColorLabels[static_cast<std::size_t>(K)] = Label;

        auto* Menu = new QMenu(this);
        Menu->setObjectName("ColorSelector" + Number);
        *Menus[static_cast<std::size_t>(K)] = Menu;
        // Row picks the caption in ColorTable and the column in both Items and Handlers.
        // ColorTable must therefore keep the order red, violet, blue, green, yellow, olive and
        // have no more than six rows, or an item would choose another colour than its caption
        // says.
        for (std::size_t Row = 0; Row < ColorTable.size(); ++Row) {
            const QString Caption =
                QString::fromUtf8(ColorTable[Row].Caption.data(), ColorTable[Row].Caption.size());
            QAction* Item = Menu->addAction(Caption);
            Item->setObjectName(Caption + Number);
            this->*Items[static_cast<std::size_t>(K)][Row] = Item;
            // Copied out of the table and captured by value: the tables are gone once this method
            // returns, while the connection lives on.
            const THandler Handler = Handlers[static_cast<std::size_t>(K)][Row];
            connect(Item, &QAction::triggered, this, [this, Handler] { RunHandler(Handler); });
        }
        // The label's popup menu opens at the pointer.
        Label->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(Label, &QWidget::customContextMenuRequested, this,
                [Label, Menu](const QPoint& At) { Menu->popup(Label->mapToGlobal(At)); });
    }

    GroupBox2 = new QGroupBox(" The AI's guess ", this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 184, 289, 73);
    const std::array<QLabel**, 4> GuessLabels{&Guess1, &Guess2, &Guess3, &Guess4};
    for (int K = 0; K < 4; ++K) {
        const QString Number = QString::number(K + 1);
        QLabel* Label =
            MakeLabel(GroupBox2, "", "Color" + Number, 30 + 60 * K, 32, 30, Qt::AlignHCenter);
        Label->setObjectName("Guess" + Number);
        *GuessLabels[static_cast<std::size_t>(K)] = Label;
    }

    StartStopBtn = new QPushButton("Start AI", GroupBox1);
    StartStopBtn->setObjectName("StartStopBtn");
    StartStopBtn->setGeometry(188, 112, 89, 25);
    StartStopBtn->setFont(SansFont(true));
    StartStopBtn->setProperty("Tag", 0);
    SetFontColor(StartStopBtn, QPalette::ButtonText, clBlack);

    AITimer = new QTimer(this);
    AITimer->setObjectName("AITimer");
    // At 1 ms the ticks must come every millisecond, not at the coarse timer's 5 % slack.
    AITimer->setTimerType(Qt::PreciseTimer);
    AITimer->setInterval(100);

    Label2 = MakeLabel(this, "Label2", "Current Generation:", 112, 304, 112, Qt::AlignRight);

    GenerationsBox = MakeReadOnlyBox(this, "GenerationsBox", 232, 304, 57);

    Label5 = MakeLabel(this, "Label5", "AI Speed:", 79, 8, 57, Qt::AlignRight);
    Label6 = MakeLabel(this, "Label6", "(1 fastest - 400 slowest)", 200, 8, 91);
    Label6->setFont(SerifFont());
    Label6->adjustSize();

    AISpeedBox = new TSpinEdit(this);
    AISpeedBox->setObjectName("AISpeedBox");
    AISpeedBox->setGeometry(144, 8, 49, 22);
    AISpeedBox->SetRange(1, 400);
    AISpeedBox->SetMaxLength(3);
    AISpeedBox->SetText("20");
    AISpeedBox->SetEditorEnabled(false);
    AISpeedBox->SetAccessibleName("AI Speed");

    Label1 = MakeLabel(this, "Label1", "Current Chromosome:", 103, 272, 121, Qt::AlignRight);
    CurrentChromoBox = MakeReadOnlyBox(this, "CurrentChromoBox", 232, 272, 57);

    GroupBox3 = new QGroupBox(" Statistics ", this);
    GroupBox3->setObjectName("GroupBox3");
    GroupBox3->setGeometry(8, 336, 289, 121);
    Label3 = MakeLabel(GroupBox3, "Label3", "Total Fitness:", 26, 28, 78, Qt::AlignRight);
    TotalFitnessBox = MakeReadOnlyBox(GroupBox3, "TotalFitnessBox", 112, 28, 41);
    Label4 = MakeLabel(GroupBox3, "Label4", "Average Fitness:", 8, 52, 96, Qt::AlignRight);
    AverageFitnessBox = MakeReadOnlyBox(GroupBox3, "AverageFitnessBox", 112, 52, 41);
    PerfectScoreBox = new QCheckBox("Stop when all Chromosomes get perfect ONLY!", GroupBox3);
    PerfectScoreBox->setObjectName("PerfectScoreBox");
    PerfectScoreBox->setGeometry(8, 88, 249, 17);
    Label7 = MakeLabel(GroupBox3, "Label7", "Population:", 167, 28, 65, Qt::AlignRight);
    PopulationBox = MakeReadOnlyBox(GroupBox3, "PopulationBox", 240, 28, 41);

    RandomizeColorsBox = new QCheckBox("Randomize colors every", GroupBox1);
    RandomizeColorsBox->setObjectName("RandomizeColorsBox");
    RandomizeColorsBox->setGeometry(16, 72, 137, 17);
    RandomizeColorsIntervalBox = new TSpinEdit(GroupBox1);
    RandomizeColorsIntervalBox->setObjectName("RandomizeColorsIntervalBox");
    RandomizeColorsIntervalBox->setGeometry(152, 72, 41, 22);
    RandomizeColorsIntervalBox->SetRange(1, 1000);
    RandomizeColorsIntervalBox->SetMaxLength(4);
    RandomizeColorsIntervalBox->SetText("10");
    RandomizeColorsIntervalBox->SetAccessibleName("Randomize colors every, generation(s)");
    Label8 = MakeLabel(GroupBox1, "Label8", "generation(s)", 192, 73, 61);
    RandomizeColorsBtn = new QPushButton("Random Colors", GroupBox1);
    RandomizeColorsBtn->setObjectName("RandomizeColorsBtn");
    RandomizeColorsBtn->setGeometry(16, 112, 97, 25);

    // Bold labels: placed again, as the bold caption is wider.
    for (QLabel* Label : {Label1, Label2, Label3, Label4, Label5, Label7}) {
        // The right edge is noted before the font changes: a label at 134 that grows from 90 to
        // 100 wide moves to 124 and still ends at 224. All six were made right-aligned; Label6 and
        // Label8 keep their left edge and stay out.
        const int Right = Label->x() + Label->width();
        Label->setFont(SansFont(true));
        Label->adjustSize();
        Label->move(Right - Label->width(), Label->y());
    }
    RandomizeColorsBtn->setFont(SansFont(true));

    // A screen reader names each read-only box by the label beside it.
    Label1->setBuddy(CurrentChromoBox);
    Label2->setBuddy(GenerationsBox);
    Label3->setBuddy(TotalFitnessBox);
    Label4->setBuddy(AverageFitnessBox);
    Label7->setBuddy(PopulationBox);

    // Tab order; a component that is created later does not move in it.
    const std::array<QWidget*, 11> TabOrder{
        StartStopBtn,       RandomizeColorsBox, RandomizeColorsIntervalBox,
        RandomizeColorsBtn, GenerationsBox,     AISpeedBox,
        CurrentChromoBox,   TotalFitnessBox,    AverageFitnessBox,
        PerfectScoreBox,    PopulationBox};
    for (std::size_t I = 0; I + 1 < TabOrder.size(); ++I)
        setTabOrder(TabOrder[I], TabOrder[I + 1]);
    StartStopBtn->setFocus(Qt::OtherFocusReason);

    // Handlers, connected once the design values are in, so none runs at start-up.
    connect(StartStopBtn, &QPushButton::clicked, this,
            [this] { RunHandler(&TMain::StartStopBtnClick); });
    connect(RandomizeColorsBtn, &QPushButton::clicked, this,
            [this] { RunHandler(&TMain::RandomizeColorsBtnClick); });
    connect(AISpeedBox, &TSpinEdit::Change, this, [this] { RunHandler(&TMain::AISpeedBoxChange); });
    connect(AITimer, &QTimer::timeout, this, [this] { RunHandler(&TMain::AITimerTimer); });
}

void TMain::FormCreate() {
    FCycle = std::make_unique<TEvaluationCycle>(FSeed);
    SetText(PopulationBox, QString::number(PopulationSize));
}

void TMain::FormDestroy() {
    // The observer reads the cycle's tick count: it goes first.
    FObserver.reset();
    FCycle.reset();
    // Emitted last, so a listener that asks for Cycle() already gets null.
    emit PopulationFreed();
}

void TMain::AITimerTimer() {
    if (!FCycle)
        return;
    // With an observer the tick reads its options through it, so that they can be noted; otherwise
    // straight from this window's controls. The reference may point into FObserver, which Record
    // can free further down, so it must not be used after the tick.
    const ICycleOptions& Options = FObserver ? FObserver->Options() : *this;
    TTickReport Report;
    try {
        Report = FCycle->Tick(Options);
    } catch (const ECycleLimit&) {
        // The run cannot go on: off as after a solution, so that no tick retries it behind
        // the error box; RunHandler shows why.
        AITimer->stop();
        // The timer is already off here, because Record may itself open an error box, and a
        // running timer would tick behind it.
        Record(TSessionAction::Stop);
        StartStopBtn->setText("Start AI");
        SetFontColor(StartStopBtn, QPalette::ButtonText, clMaroon);
        // Leaves the method before the display is touched: the boxes keep the figures of the last
        // completed tick and Ticked is not emitted.
        throw;
    }
    StartStopBtn->setProperty("Tag", FCycle->Tag);
    SetText(CurrentChromoBox, QString::number(Report.ShownIndex));
    const char Separator = DecimalSeparator();
    if (Report.TurnedOver) {
        SetText(GenerationsBox, QString::number(FCycle->GenerationCount));
        SetText(TotalFitnessBox, QString::number(FCycle->TotalFitness));
        SetText(AverageFitnessBox,
                QString::fromStdString(AverageFitnessText(FCycle->TotalFitness, Separator)));
        // Comes before Ticked, and listeners count on it: the fitness chart books its perfect
        // networks and resets the counter here, then counts this tick's network for the new
        // generation.
        emit TurnedOver(FCycle->GenerationCount, FCycle->TotalFitness);
    }
    if (Report.ColorsRandomized)
        ShowChosenColors();
    const std::array<QLabel*, 4> GuessLabels{Guess1, Guess2, Guess3, Guess4};
    for (std::size_t K = 0; K < 4; ++K) {
        const TGuess& Guess = FCycle->Guesses[K];
        SetCaption(GuessLabels[K], QString::fromStdString(Guess.Text(Separator)));
        SetFontColor(GuessLabels[K], QPalette::WindowText, Guess.Color);
    }
    if (Report.Stop != TStop::None) {
        // Off before the message shows, so no tick runs while it is open.
        AITimer->stop();
        // Recorded before the message opens, so that whatever the user does while it is open
        // follows the solution in the session. The 0 and clBlack are the parameter defaults,
        // written out only to reach the message argument.
        Record(TSessionAction::Solution, 0, clBlack, Report.Message);
        ShowMessage(QString::fromStdString(Report.Message));
        StartStopBtn->setText("Start AI");
        SetFontColor(StartStopBtn, QPalette::ButtonText, clMaroon);
    }
    emit Ticked();
}

// The timer itself tells whether a run is on, not the caption. Stopping only halts the ticks:
// starting again goes on with the same population, as FCycle is not renewed. A black caption means
// not started yet, green running and maroon stopped.
void TMain::StartStopBtnClick() {
    if (AITimer->isActive()) {
        AITimer->stop();
        Record(TSessionAction::Stop);
        StartStopBtn->setText("Start AI");
        SetFontColor(StartStopBtn, QPalette::ButtonText, clMaroon);
    } else {
        AITimer->start();
        Record(TSessionAction::Start);
        StartStopBtn->setText("Stop AI");
        SetFontColor(StartStopBtn, QPalette::ButtonText, clGreen);
    }
}

void TMain::RandomizeColorsBtnClick() {
    if (!FCycle)
        return;
    RandomizeColors(FCycle->ChosenColors);
    Record(TSessionAction::RandomColors);
    ShowChosenColors();
}

void TMain::AISpeedBoxChange() {
    // Setting the interval restarts a running timer; the same interval must not.
    const std::int32_t Interval = AISpeedBox->Value();
    if (Interval != AITimer->interval())
        AITimer->setInterval(Interval);
}

// Position runs from 0 to 3 here but from 1 to 4 in the record: Violet3Click passes 2, which sets
// the third colour and is recorded as 3.
void TMain::ChooseColor(int Position, TColor Color) {
    if (!FCycle)
        return;
    FCycle->ChosenColors[static_cast<std::size_t>(Position)] = Color;
    Record(TSessionAction::Color, Position + 1, Color);
    ShowChosenColors();
}

// Needs a live FCycle; its three callers have checked for it.
void TMain::ShowChosenColors() {
    const std::array<QLabel*, 4> Labels{Color1, Color2, Color3, Color4};
    for (std::size_t K = 0; K < 4; ++K)
        SetFontColor(Labels[K], QPalette::WindowText, FCycle->ChosenColors[K]);
}

// Exceptions must not travel through Qt's event loop, so the connections made in CreateComponents
// reach the handlers through here. The first matching catch wins, so the size error has to stay
// above std::exception.
void TMain::RunHandler(void (TMain::*Handler)()) {
    try {
        (this->*Handler)();
    } catch (const Quenlor::ESizeMismatch& Error) {
        AITimer->stop();
        ShowMessage(QString::fromStdString(Error.what()));
        EndProgram(SizeErrorExitStatus);
    } catch (const std::exception& Error) {
        // The timer is left as it is: a run in progress goes on, except where the handler stopped
        // it itself, as AITimerTimer does at the cycle's limit.
        ShowError(QString::fromStdString(Error.what()));
    } catch (...) {
        ShowError(tr("An unknown error occurred."));
    }
}

void TMain::ShowError(const QString& Text) {
    // Ticks go on while the box is open; one that fails the same way must not stack a box on
    // the box already telling of it.
    if (FShowingError)
        return;
    FShowingError = true;
    ShowErrorBox(Text);
    FShowingError = false;
}

void TMain::EndProgram(int Status) {
    FExitStatus = Status;
    AITimer->stop();
    // The normal way out: the window closes, the event loop ends, the window is destroyed.
    close();
}

void TMain::closeEvent(QCloseEvent* Event) {
    AITimer->stop();
    // Closing does not free the population: FCycle lives until FormDestroy, so the observer can
    // still read it here and listeners to Closing can still call Cycle().
    Record(TSessionAction::Close);
    emit Closing();
    Event->accept();
}

bool TMain::StartObserving(const TSessionObserverMaker& Make) {
    if (!FCycle)
        return false;
    // The old observer ends before the new one is made, so the two never overlap. If Make throws
    // or returns null, the window goes on unobserved.
    FObserver.reset();
    const ICycleOptions& Controls = *this; // the base is private: convert here, inside
    FObserver = Make(*FCycle, Controls);
    return true;
}

// Does nothing when no session is observed, so handlers call it without asking. Callers must be
// ready for it to open a box and to drop FObserver.
void TMain::Record(TSessionAction Action, std::int32_t Position, TColor Color,
                   const std::string& Message) {
    if (!FObserver || !FCycle)
        return;
    FObserver->Observe(Action, Position, Color, Message);
    if (!FObserver->Good()) {
        // Say so once and stop, rather than go on with a recording that silently lacks lines.
        FObserver.reset();
        // FObserver is gone before the box opens, so ticks behind it no longer record and cannot
        // end up here again.
        ShowError(tr("The session could not be written any further; recording has stopped."));
    }
}

// The tick's options are read from the controls at the moment they are asked for, so a change made
// during a run works without a restart.
bool TMain::RandomizeColorsChecked() const {
    return RandomizeColorsBox->isChecked();
}

std::int32_t TMain::RandomizeColorsInterval() const {
    return RandomizeColorsIntervalBox->Value();
}

bool TMain::PerfectScoreChecked() const {
    return PerfectScoreBox->isChecked();
}

} // namespace MainUnit
