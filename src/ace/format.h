// The ACE archive layout as both sides see it: the installer's reader and the
// packager's writer take header types, flags and fixed sizes from here, so a
// flag cannot mean one thing when written and another when read.
#pragma once
#include <cstddef>
#include <cstdint>

// Every archive starts its main header body with these bytes at offset 7.
constexpr char kAceSignature[] = "**ACE**";
constexpr size_t kAceSignatureLength = 7;

// Header types (the first body byte).
constexpr uint8_t kHeaderMain = 0;
constexpr uint8_t kHeaderFile = 1;

// Header flags (body bytes 1-2). Main headers use Comment, MultiVolume,
// Authenticity and Solid; file entries AddSize, Comment, Continued,
// Encrypted and Solid.
constexpr uint16_t kFlagAddSize = 0x0001;
constexpr uint16_t kFlagComment = 0x0002;
constexpr uint16_t kFlagMultiVolume = 0x0800;
constexpr uint16_t kFlagAuthenticity = 0x1000;
constexpr uint16_t kFlagContinued = 0x2000;
constexpr uint16_t kFlagEncrypted = 0x4000;
constexpr uint16_t kFlagSolid = 0x8000;

// Fixed body bytes before the variable part.
constexpr size_t kMainFixed = 27;  // main header, up to the authenticity length
constexpr size_t kFileFixed = 31;  // file entry, up to the name

// The entry's attribute word marks directories with this bit.
constexpr uint32_t kAttributeDirectory = 0x10;
