#include "frame_writer.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "refhost/output/atomic_file.h"
#include "refhost/output/exr_io.h"
#include "refhost/output/png_io.h"

namespace thimbleroute_cli {

namespace output = refhost::output;

FrameEncoding EncodingOf(output::Depth depth) {
  switch (depth) {
    case output::Depth::BITS_8: return FrameEncoding::PNG_8;
    case output::Depth::BITS_16: return FrameEncoding::PNG_16;
    case output::Depth::FLOAT_32: return FrameEncoding::EXR_FLOAT;
  }
  return FrameEncoding::PNG_8;
}

void EncodeFrame(const std::filesystem::path& file, const output::Image& image,
                 FrameEncoding encoding) {
  switch (encoding) {
    case FrameEncoding::PNG_8: output::WritePng(file, image, output::PngBits::BITS_8); break;
    case FrameEncoding::PNG_16: output::WritePng(file, image, output::PngBits::BITS_16); break;
    // Full floats, so the file holds exactly what the effect wrote.
    case FrameEncoding::EXR_FLOAT: output::WriteExr(file, image, output::ExrPixels::FLOAT); break;
  }
}

namespace {

// What went wrong, without the staged path the writers put first: that folder is
// the run's own and goes away with it.
std::string Reason(const output::OutputError& error) {
  const std::string what = error.what();
  const std::string prefix = error.File().string() + ": ";
  return what.compare(0, prefix.size(), prefix) == 0 ? what.substr(prefix.size()) : what;
}

// OpenEXR compresses a file's blocks of lines on a pool of its own threads: with
// one per core, a float frame that has the cores to itself (a single frame, the
// last of a range) is written on all of them. Set once: the pool is the process's.
void ShareExrThreads() {
  static std::once_flag once;
  std::call_once(once,
                 [] { output::SetExrThreads(static_cast<int>(FrameWriter::DefaultWorkers())); });
}

}  // namespace

FrameWriter::FrameWriter(std::size_t workers, std::size_t queue_depth,
                         std::function<void(std::size_t)> on_written)
    : queue_depth_(std::max<std::size_t>(1, queue_depth)), on_written_(std::move(on_written)) {
  workers = std::max<std::size_t>(1, workers);
  ShareExrThreads();
  workers_.reserve(workers);
  try {
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    // No thread to be had: those started are stopped before the writer goes.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    throw;
  }
}

FrameWriter::FrameWriter(std::function<void(std::size_t)> on_written)
    : FrameWriter(DefaultWorkers(), 2 * DefaultWorkers(), std::move(on_written)) {}

FrameWriter::~FrameWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t FrameWriter::DefaultWorkers() {
  return std::max(1u, std::thread::hardware_concurrency());
}

bool FrameWriter::Submit(FrameJob job) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Report(lock);
    if (!failure_.empty()) return false;
    if (queue_.size() < queue_depth_) break;
    work_done_.wait(lock);
  }
  queue_.push_back(std::move(job));
  lock.unlock();
  work_ready_.notify_one();
  return true;
}

bool FrameWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Report(lock);
    if (!failure_.empty()) return false;
    if (queue_.empty() && running_ == 0) {
      Report(lock);  // the last frames may have been written while the count went out
      return true;
    }
    work_done_.wait(lock);
  }
}

std::string FrameWriter::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

// The count goes out with the lock released, so a slow terminal never holds up
// the workers.
void FrameWriter::Report(std::unique_lock<std::mutex>& lock) {
  if (!on_written_ || written_ == reported_) return;
  reported_ = written_;
  const std::size_t written = written_;
  lock.unlock();
  on_written_(written);
  lock.lock();
}

void FrameWriter::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    FrameJob job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    work_done_.notify_all();  // room in the queue
    lock.unlock();

    std::string error;
    try {
      EncodeFrame(job.file, job.image, job.encoding);
      if (job.sheet_image != nullptr) *job.sheet_image = output::Shrink(job.image, job.shrink);
    } catch (const output::OutputError& e) {
      error = Reason(e);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error";
    }
    const std::string failure = error.empty() ? std::string()
                                              : "writing " + job.name + " (the frame at time " +
                                                    std::to_string(job.time) + "): " + error;
    job = FrameJob{};  // the frame's memory goes back outside the lock

    lock.lock();
    --running_;
    if (failure.empty()) {
      ++written_;
    } else if (failure_.empty()) {
      // The first failure stops the writing: what is queued behind it is dropped.
      failure_ = failure;
      queue_.clear();
    }
    work_done_.notify_all();
  }
}

}  // namespace thimbleroute_cli
