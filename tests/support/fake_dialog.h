// A stand-in for the parameter dialog: answers OK or Cancel as a test says
// and may change the parameter record while "open".
#pragma once

#include <functional>

struct FakeDialog {
    bool answerOK = false;
    int timesShown = 0;
    std::function<void()> whileOpen;  // runs with the records locked
};

// The dialog double every test program uses; reset by each test that
// relies on it.
FakeDialog& TheFakeDialog();
