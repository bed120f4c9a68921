#include "main_form.h"

#include <utility>

#include "catalogue.h"
#include "folder_drop.h"

namespace orvik::gui {

MainForm::MainForm(std::unique_ptr<Preferences> preferences, FileServices& files)
    : preferences_(std::move(preferences)), files_(files) {}

MainForm::~MainForm() = default;

void MainForm::Created(std::unique_ptr<RunDisplay> display) {
  display_ = std::move(display);
  display_->Show();  // both bars at 0 of 0..100
  // The German words of the layout, with "Info..." until the first switch,
  // and Move chosen.
  ShowWords(0, Text::MenuInfoAtStart, 1);
  const bool available = SecondOpinionAvailable();
  more_types_ = available && preferences_->Flag(kMoreFileTypes).value_or(false);
  SetMoreTypesItem(more_types_, available);
  FormCreate();
}

// --- handlers ----------------------------------------------------------------

void MainForm::FormCreate() {
  // The window already holds the German texts (with "Info..."), so it
  // starts without ApplyLanguage.
  Language = 0;
}

void MainForm::SpeedButton1Click() {
  if (Language == 0) return;
  Language = 0;
  ApplyLanguage();
}

void MainForm::SpeedButton2Click() {
  if (Language == 1) return;
  Language = 1;
  ApplyLanguage();
}

void MainForm::ApplyLanguage() {
  const int language = Language;
  if (language < 0 || language > 1) return;
  // Rebuilding the options would clear the choice, and a run started then
  // would neither copy nor move: the user's choice is selected again.
  ShowWords(language, Text::MenuInfo, ReadInputs().option);
}

void MainForm::ShowWords(int language, Text info, int option) {
  SetWords({Tr(Text::MenuFile, language), Tr(Text::MenuHelp, language), Tr(Text::MenuExit, language),
            Tr(info, language), Tr(Text::SourceLabel, language), Tr(Text::OutputLabel, language),
            Tr(Text::OptionCopy, language), Tr(Text::OptionMove, language), Tr(Text::MenuOptions, language),
            Tr(Text::MenuMoreTypes, language), Tr(Text::FlagGerman, language), Tr(Text::FlagEnglish, language),
            Tr(Text::ChooseFolder, language)},
           option);
  SetGoText(Tr(Running() ? Text::Stop : Text::Go, language));
}

void MainForm::OpenWith(const std::filesystem::path& argument) {
  const std::filesystem::path folder = StartFolder(argument);
  if (!folder.empty()) SetSourceFolder(folder);
}

void MainForm::Button2Click() {
  // The run handles input between files, so the button can be pressed in
  // the middle of it. It reads Stop then: the run ends after its current
  // file. A second run nested inside the first would clear the log and move
  // files the first one still has listed.
  if (Running()) {
    stop_requested_ = true;
    return;
  }
  stop_requested_ = false;
  // The option as it is now holds for the whole run, whatever the menu says
  // later on.
  SecondOpinion* const second_opinion = more_types_ ? LoadedMagic() : nullptr;
  if (more_types_ && !second_opinion) return;
  // The last run's "file 20000 of 20000" goes before this one starts.
  display_->SetStatus(std::string());
  SetGoText(Tr(Text::Stop));
  {
    // The closing lines come after the run's last input handling, so the
    // end of the display's run is what shows them, with the final bars and
    // status line.
    const RunDisplay::Run run(*display_);
    RecoveryRun(*this, files_, second_opinion);
  }
  SetGoText(Tr(Text::Go));
  stop_requested_ = false;
  if (std::exchange(close_after_run_, false)) CloseWindow();
}

SecondOpinion* MainForm::LoadedMagic() {
  if (magic_) return magic_.get();
  std::string why;
  magic_ = OpenMagic(why);
  if (!magic_) {
    // Nothing is run: a run without the option would name fewer fragments
    // than the user asked for, and move fewer of them.
    display_->ClearLog();
    display_->AppendLog(MagicNotLoadedLine(why));
  }
  return magic_.get();
}

void MainForm::WeitereDateitypenerkennen1Click() {
  if (!SecondOpinionAvailable()) return;
  more_types_ = !more_types_;
  preferences_->SetFlag(kMoreFileTypes, more_types_);
  SetMoreTypesItem(more_types_, true);
}

void MainForm::Beenden2Click() {
  Closing();
  CloseWindow();
}

void MainForm::Closing() {
  if (!Running()) return;
  stop_requested_ = true;
  close_after_run_ = true;
}

// --- RunWindow -----------------------------------------------------------------

RunSettings MainForm::Settings() {
  Inputs inputs = ReadInputs();
  return {std::move(inputs.source), std::move(inputs.output), ModeOfIndex(inputs.option)};
}

void MainForm::ClearLog() { display_->ClearLog(); }
void MainForm::AppendLog(const std::string& line) { display_->AppendLog(line); }
void MainForm::ShowStatus(const std::string& text) { display_->SetStatus(text); }
void MainForm::ShowFiles(const FileProgress& progress) { display_->SetFiles(progress); }
void MainForm::ShowScan(const ScanProgress& progress) { display_->SetScan(progress); }
void MainForm::ShowCopy(const ByteProgress& progress, Mode mode) { display_->SetCopy(progress, mode); }
void MainForm::HandleInput() { display_->HandleInput(); }

}  // namespace orvik::gui
