// A dotLottie package (.lottie): a zip archive of a manifest and one or more Lottie
// animations, with the images, themes, state machines, fonts and audio they use.
// Version 1 keeps the animations under "animations/", version 2 ("version": "2"
// in manifest.json) under "a/". The bridge reads one animation out of a package
// and writes a copy of the package in which only that animation's entry changed:
// every other entry keeps its bytes, compressed as they were, and its place.
//
// The archive is read and written with libzip. What the players refuse is refused
// here too, each with one line: ZIP64, multi-disk and encrypted archives,
// compression other than stored or deflate, and more than MAX_ENTRIES entries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lottie_document.h"

namespace refhost::lottie {

class DotLottiePackage {
 public:
  static constexpr std::size_t MAX_ENTRIES = 4096;
  // An animation larger than this, unpacked, is refused before it is unpacked: a
  // small archive can claim gigabytes.
  static constexpr std::size_t MAX_ANIMATION_BYTES = 256u << 20;

  // A file is taken for a package when it is named .lottie or starts as a zip
  // archive does.
  static bool IsPackage(const std::filesystem::path& file);

  // Reads and checks the archive and its manifest: every animation the manifest
  // lists must have its entry. `file` names the package in messages. Throws
  // LottieError with one line.
  static DotLottiePackage Parse(std::string bytes, std::string file);
  static DotLottiePackage Load(const std::filesystem::path& file);

  int Version() const { return version_; }  // 1 or 2
  const std::string& File() const { return file_; }
  const std::vector<std::string>& AnimationIds() const { return ids_; }

  // The animation asked for, or else the manifest's initial animation (version 2
  // "initial.animation", version 1 "activeAnimationId"), or else the first. Throws
  // LottieError for an id the package does not have, listing those it has.
  std::string Choose(const std::optional<std::string>& asked) const;
  // "a/ID.json" or "animations/ID.json".
  std::string EntryName(const std::string& id) const;
  // The animation's JSON as it is in the package.
  std::string AnimationText(const std::string& id) const;
  // The animation read as a Lottie document, named "FILE (ENTRY)" in messages.
  Document Animation(const std::string& id) const;

  // Writes to `file` a copy of the package whose animation `id` is `text`: the
  // same entries in the same order, each other one copied with its compressed
  // bytes unchanged; the new animation keeps its entry's compression and time.
  void WriteWithAnimation(const std::string& id, const std::string& text,
                          const std::filesystem::path& file) const;

  // Writes to `file` a new version 2 package holding the one animation `text`
  // under `id`, with the manifest naming it the initial animation.
  static void WriteNew(const std::string& id, const std::string& text,
                       const std::filesystem::path& file);

 private:
  std::string bytes_;
  std::string file_;
  int version_ = 2;
  std::vector<std::string> ids_;
  std::optional<std::string> initial_;
};

}  // namespace refhost::lottie
