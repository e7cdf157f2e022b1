// English transcription of a voice piece through the machine's own tools (ffmpeg, pocketsphinx).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace dc::voice {

// Runs argv (no shell) with stdin closed, for at most `seconds`; its standard output, or nothing
// when it could not start, failed or ran over.
std::optional<std::string> runBounded(const std::vector<std::string>& argv, int seconds);

// Path of an executable found on PATH, or "".
std::string findTool(const std::string& name);

// The words heard in an audio file's bytes; nothing when the tools are missing or failed.
std::optional<std::string> transcribeEnglish(const std::string& audio);

// Whether this machine can transcribe at all.
bool canTranscribe();

}  // namespace dc::voice
