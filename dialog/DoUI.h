// The modal parameter dialog. Returns true when the user confirmed with OK.
#pragma once

bool DoUI();
