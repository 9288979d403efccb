// The frames of a render step encoded and written off the thread that renders
// them. The effect is still called for one command at a time on one thread; what
// moves is the host's own work after each frame: a few worker threads take
// frames from a short queue (so memory stays bounded however long the range) and
// encode each into its staged file, byte for byte what the serial writers make.
// The first frame that cannot be written stops the writing: the frames queued
// after it are dropped and the step fails, naming the frame and the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "refhost/output/image.h"

namespace thimbleroute_cli {

// How a frame is written: PNG at 8 or 16 bits per channel, OpenEXR in full floats.
enum class FrameEncoding { PNG_8, PNG_16, EXR_FLOAT };

// The encoding the frames of a depth are written in.
FrameEncoding EncodingOf(refhost::output::Depth depth);

// Encodes one image into `file` on the calling thread (whole or not at all);
// throws refhost::output::OutputError. The workers write every frame with it.
void EncodeFrame(const std::filesystem::path& file, const refhost::output::Image& image,
                 FrameEncoding encoding);

struct FrameJob {
  refhost::output::Image image;  // the writer's own copy of the frame
  std::filesystem::path file;    // where it is written: the staged path
  FrameEncoding encoding = FrameEncoding::PNG_8;
  std::string name;  // the file as a user knows it (relative to the output folder)
  long time = 0;     // the frame's time, for the message when it cannot be written
  // A contact sheet's cell, when the frame has one: the worker fills it with the
  // frame shrunk by `shrink` (the cells stay in the frames' order, whatever order
  // the workers finish in). It must outlive the writer's work.
  refhost::output::Image* sheet_image = nullptr;
  int shrink = 1;
};

class FrameWriter {
 public:
  // `on_written` gets the count of frames written so far, on the thread that
  // calls Submit and Finish (never on a worker), each time it has grown.
  FrameWriter(std::size_t workers, std::size_t queue_depth,
              std::function<void(std::size_t written)> on_written = {});
  // One worker per hardware thread, at least one; a queue a few frames deep.
  explicit FrameWriter(std::function<void(std::size_t written)> on_written = {});
  // Drops the frames still queued and waits for those being written.
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  static std::size_t DefaultWorkers();

  // Queues a frame, waiting while the queue is full. False once a frame could not
  // be written: this one is dropped too, and Failure() says why.
  bool Submit(FrameJob job);
  // Waits until every queued frame is written. False when one could not be.
  bool Finish();
  // "writing frames/a-t03-8bit.png (the frame at time 3): ..." for the first
  // frame that could not be written; empty while none failed.
  std::string Failure() const;

 private:
  void Work();
  void Report(std::unique_lock<std::mutex>& lock);

  const std::size_t queue_depth_;
  std::function<void(std::size_t)> on_written_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;  // a job queued, or stopping
  std::condition_variable work_done_;   // a job taken, written or failed
  std::deque<FrameJob> queue_;
  std::size_t running_ = 0;  // jobs taken by workers and not yet done
  std::size_t written_ = 0;
  std::size_t reported_ = 0;
  bool stopping_ = false;
  std::string failure_;
  std::vector<std::thread> workers_;
};

}  // namespace thimbleroute_cli
