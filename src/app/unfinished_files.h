#pragma once
// The files a run is still writing when it must end at once (a signal): the temporary files of the outputs,
// which become the outputs only when complete (app/file_replace.h). They are found as the process's own open
// descriptors, whatever writer opened them and whatever name it gave them: regular files open for writing in a
// folder of one of the outputs. An earlier output of the same name is a file apart and stays as it was.
#include "app/file_identity.h"

enum { MaxOutputs = 8 };

enum { MaxOpenBefore = 32 };

// The outputs a run may write, by name, with the folder of each, and the files open for writing before it began.
struct OutputFiles {
    int count = 0;
    const char *path[MaxOutputs] = {}; // nullptr for a folder of outputs whose names are not known here
    FileIdentity folder[MaxOutputs];
    int openBefore = 0;          // files the process was given open (a redirected output): never the run's
    FileIdentity before[MaxOpenBefore];
};

// Adds the output path (a path whose folder cannot be found adds nothing: nothing can be written there).
void AddOutputFile(OutputFiles &outputs, const char *path);
// Adds a folder where outputs of names not known in advance are written.
void AddOutputFolder(OutputFiles &outputs, const char *folder);

// Notes the regular files open for writing now, before the run opens any: they are not its to remove (a shell's
// "> log.txt" in the output's folder, say); call it after adding the outputs.
void NoteFilesOpenBefore(OutputFiles &outputs);

// Removes each regular file that a descriptor of this process holds open for writing in the folder of one of the
// outputs, unless it is an output itself (a temporary just given the output's name is complete); returns how
// many were removed. Files noted open before the run are left alone. Safe to call while other threads of the process write on.
int RemoveUnfinishedFiles(const OutputFiles &outputs);
