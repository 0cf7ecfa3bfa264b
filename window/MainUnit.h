#pragma once

#include "MainUnit/Colors.h"
#include "MainUnit/EvaluationCycle.h"
#include "MainUnit/SessionObserver.h"
#include "window/SpinEdit.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace MainUnit {

// A colour reference as a Qt colour and back.
QColor ToQColor(TColor Color);
TColor ToTColor(const QColor& Color);

// The exit status after a size error of the library ended the program.
inline constexpr int SizeErrorExitStatus = 3;

// The main window: the population's evaluation cycle driven by a timer, with the controls
// that choose the colours, start and stop the run and show its progress.
class TMain : public QWidget, private ICycleOptions {
    Q_OBJECT

  public:
    // Builds the components with their design settings, then runs FormCreate. Seed replaces
    // the clock as the random source's seed.
    explicit TMain(std::optional<std::uint32_t> Seed = std::nullopt, QWidget* Parent = nullptr);
    ~TMain() override;

    // Handlers.
    void FormCreate();
    void FormDestroy();
    void AITimerTimer();
    void StartStopBtnClick();
    void RandomizeColorsBtnClick();
    void AISpeedBoxChange();
    void Red1Click() { ChooseColor(0, clRed); }
    void Violet1Click() { ChooseColor(0, clPurple); }
    void Blue1Click() { ChooseColor(0, clBlue); }
    void Green1Click() { ChooseColor(0, clGreen); }
    void Yellow1Click() { ChooseColor(0, clYellow); }
    void Olive1Click() { ChooseColor(0, clOlive); }
    void Red2Click() { ChooseColor(1, clRed); }
    void Violet2Click() { ChooseColor(1, clPurple); }
    void Blue2Click() { ChooseColor(1, clBlue); }
    void Green2Click() { ChooseColor(1, clGreen); }
    void Yellow2Click() { ChooseColor(1, clYellow); }
    void Olive2Click() { ChooseColor(1, clOlive); }
    void Red3Click() { ChooseColor(2, clRed); }
    void Violet3Click() { ChooseColor(2, clPurple); }
    void Blue3Click() { ChooseColor(2, clBlue); }
    void Green3Click() { ChooseColor(2, clGreen); }
    void Yellow3Click() { ChooseColor(2, clYellow); }
    void Olive3Click() { ChooseColor(2, clOlive); }
    void Red4Click() { ChooseColor(3, clRed); }
    void Violet4Click() { ChooseColor(3, clPurple); }
    void Blue4Click() { ChooseColor(3, clBlue); }
    void Green4Click() { ChooseColor(3, clGreen); }
    void Yellow4Click() { ChooseColor(3, clYellow); }
    void Olive4Click() { ChooseColor(3, clOlive); }

    // Runs a handler as the event loop does: an error that escapes it is shown in the error
    // box and the window goes on; a size error of the library is shown in the message box and
    // ends the program.
    void RunHandler(void (TMain::*Handler)());

    // The population and its state; null after FormDestroy.
    TEvaluationCycle* Cycle() const { return FCycle.get(); }

    // The exit status the program ends with: 0, or SizeErrorExitStatus after a size error.
    int ExitStatus() const { return FExitStatus; }

    // From now on tells an observer, made by Make from the population and these controls,
    // every action that can change the course of the run and every option a tick reads. False
    // (Make not called) once the population is freed.
    bool StartObserving(const TSessionObserverMaker& Make);

    // Components, in the order of the design.
    QGroupBox* GroupBox1;
    QLabel* Color1;
    QLabel* Color2;
    QLabel* Color3;
    QLabel* Color4;
    QMenu* ColorSelector1;
    QAction *Red1, *Violet1, *Blue1, *Green1, *Yellow1, *Olive1;
    QMenu* ColorSelector2;
    QAction *Red2, *Violet2, *Blue2, *Green2, *Yellow2, *Olive2;
    QMenu* ColorSelector3;
    QAction *Red3, *Violet3, *Blue3, *Green3, *Yellow3, *Olive3;
    QMenu* ColorSelector4;
    QAction *Red4, *Violet4, *Blue4, *Green4, *Yellow4, *Olive4;
    QGroupBox* GroupBox2;
    QLabel* Guess1;
    QLabel* Guess2;
    QLabel* Guess3;
    QLabel* Guess4;
    QPushButton* StartStopBtn;
    QTimer* AITimer;
    QLabel* Label2;
    QLineEdit* GenerationsBox;
    QLabel* Label5;
    QLabel* Label6;
    TSpinEdit* AISpeedBox;
    QLabel* Label1;
    QLineEdit* CurrentChromoBox;
    QGroupBox* GroupBox3;
    QLabel* Label3;
    QLineEdit* TotalFitnessBox;
    QLabel* Label4;
    QLineEdit* AverageFitnessBox;
    QCheckBox* PerfectScoreBox;
    QLabel* Label7;
    QLineEdit* PopulationBox;
    QCheckBox* RandomizeColorsBox;
    TSpinEdit* RandomizeColorsIntervalBox;
    QLabel* Label8;
    QPushButton* RandomizeColorsBtn;

  signals:
    // A tick has run to its end.
    void Ticked();
    // FormDestroy has freed the population.
    void PopulationFreed();
    // A generation has turned over, with its number and total fitness.
    void TurnedOver(int Generation, int TotalFitness);
    // The window is closing.
    void Closing();

  protected:
    void closeEvent(QCloseEvent* Event) override;

  private:
    void CreateComponents();
    void ChooseColor(int Position, TColor Color);
    void ShowChosenColors();
    void EndProgram(int Status);
    void ShowError(const QString& Text);
    void Record(TSessionAction Action, std::int32_t Position = 0, TColor Color = clBlack,
                const std::string& Message = {});

    bool RandomizeColorsChecked() const override;
    std::int32_t RandomizeColorsInterval() const override;
    bool PerfectScoreChecked() const override;

    std::optional<std::uint32_t> FSeed;
    std::unique_ptr<TEvaluationCycle> FCycle;
    int FExitStatus = 0;
    bool FShowingError = false;
    std::unique_ptr<ISessionObserver> FObserver;
};

} // namespace MainUnit
