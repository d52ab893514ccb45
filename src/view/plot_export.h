#pragma once
// The "p" key: the portrait's front view as an HPGL plot file, Kinovex.PLT in the current directory.

void ExportPlot();
