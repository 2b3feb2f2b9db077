#pragma once

class QString;

// The windowed server lives in the module roomserver-windows, which alone links Qt's GUI libraries:
// roomserver loads it for a windowed start, so that a headless run loads none of them. An empty program
// folder means the executable's folder.
extern "C" __attribute__((visibility("default"))) int roomserverRunWindowed(int& argc, char** argv,
                                                                            const QString& programFolder);

using RunWindowed = decltype(&roomserverRunWindowed);
inline constexpr char RunWindowedSymbol[] = "roomserverRunWindowed";
