#pragma once

#include "decode/ImageSlot.h"
#include "platform/FileListEntry.h"

#include <memory>
#include <thread>

namespace tesuvo::filelist {

// The picture of a path given before the display exists, decoded on a thread of its own while
// the window and its GL device are being made. The document takes it over when it opens the
// path; an entry that changed on disk in between, or any other entry, is decoded as usual. What
// the user sees, and when, stays as without it: only the decode has already happened.
class EarlyDecode {
public:
    EarlyDecode(const FileListEntry& entry, const decode::ViewBound& view);
    // Waits for the thread.
    ~EarlyDecode();
    EarlyDecode(const EarlyDecode&) = delete;
    EarlyDecode& operator=(const EarlyDecode&) = delete;

    // Waits for the decode; true when it was made for this entry and decoded a picture, which
    // `slot` then holds as if it had loaded it. Once only: afterwards it answers false.
    bool handOver(const FileListEntry& entry, decode::ImageSlot& slot);

private:
    void join();

    FileListEntry entry_;
    decode::ImageSlot decoded_;  // written by the thread until it is joined
    std::thread thread_;
};

}  // namespace tesuvo::filelist
