// The editing services "htcli edit" can install for a run: a spell checker over a word list (--spell FILE) and a
// print preview service that reports its calls (--print-service).
#pragma once

#include <string>

namespace htcli {

// The word list's text: a line "word" is a correct word; a line "wrong=a,b,c" is a misspelled word whose
// suggestions are a, b and c in that order (none after a bare "wrong="). Any other word is misspelled and has no
// suggestions; AddWord makes a word correct for the rest of the run. Installed as the program's live spell checker.
void InstallWordListChecker(const std::string& Text);
// A print preview service whose ShowPreview prints: preview "CAPTION" W H.
void InstallPrintReporter();
// Removes what was installed.
void RemoveEditServices(bool Checker, bool PrintReporter);

}  // namespace htcli
