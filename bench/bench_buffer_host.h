// The plug-in's globals set up for benchmarks: a FilterRecord in RGB mode
// whose buffer procedures hand out host buffers from the heap, and a
// parameter record at the defaults as gParams, with the colour-space tables
// made. Returns false when the tables cannot be made.
#pragma once

bool InstallBenchEngine();
