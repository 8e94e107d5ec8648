// Runs the installer's own extraction over archive bytes and collects what it
// produced, so writer tests can check that the real reader agrees.
#pragma once
#include <cstdint>
#include <vector>

#include "support/extraction_record.h"

using DecoderRun = ExtractionRecord;

DecoderRun RunInstallerDecoder(const std::vector<uint8_t>& archive);
