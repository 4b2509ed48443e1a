/*
 * DoUI counts each showing, runs whileOpen if set, and returns answerOK.
 */
#include "fake_dialog.h"

#include "dialog/DoUI.h"

FakeDialog& TheFakeDialog() {
    static FakeDialog dialog;
    return dialog;
}

bool DoUI() {
    FakeDialog& d = TheFakeDialog();
    ++d.timesShown;
    if (d.whileOpen) d.whileOpen();
    return d.answerOK;
}
