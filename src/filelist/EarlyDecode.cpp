/*
 * Prepares and decodes one entry on its own thread, then gives the finished image to a slot on
 * request.
 */
#include "filelist/EarlyDecode.h"

#include "decode/DecodeSourcePrep.h"
#include "platform/Trace.h"

namespace tesuvo::filelist {

// thread_ is the last member, so entry_ and decoded_ exist before the thread uses them.
EarlyDecode::EarlyDecode(const FileListEntry& entry, const decode::ViewBound& view)
    : entry_(entry), thread_([this, view] {
          decode::DecodeSource source;
          if (!decode::PrepareDecodeSource(entry_, source)) return;
          source.view = view;
          decoded_.Load(source);
          platform::trace("early-decoded", entry_.displayPath());
      }) {}

EarlyDecode::~EarlyDecode() {
    join();
}

void EarlyDecode::join() {
    if (thread_.joinable()) thread_.join();
}

bool EarlyDecode::handOver(const FileListEntry& entry, decode::ImageSlot& slot) {
    // Joined first, since the thread writes decoded_ without a lock.
    join();
    // The same file, unchanged since the decode began.
    if (!entry.sameEntry(entry_) || entry.size != entry_.size || entry.time != entry_.time)
        return false;
    return slot.TakeDecodedImage(decoded_);
}

}  // namespace tesuvo::filelist
