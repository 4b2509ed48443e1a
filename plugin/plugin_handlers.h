// The handlers of the entry point's selectors.
#pragma once

void DoAbout();
void DoParameters();
void DoPrepare();
void DoStart();
void DoContinue();
void DoFinish();
void DoFilter();
