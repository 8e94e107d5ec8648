// Runs the installer's own extraction over archive bytes and collects what it
// produced, so writer tests can check that the real reader agrees.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DecoderRun {
  std::map<std::string, std::vector<uint8_t>> files;  // by output path
  std::vector<std::string> placed, messages, comments;
  std::map<std::string, uint32_t> attributes, stamps;
  int extractError = 0;
  int filesDone = 0;
};

DecoderRun RunInstallerDecoder(const std::vector<uint8_t>& archive);
