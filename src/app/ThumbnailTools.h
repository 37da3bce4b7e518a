#pragma once

class QWidget;

namespace tesuvo::filelist {
class Document;
}

namespace tesuvo::app {

// The batch tools need a writable thumbnail database: when the store is not read and write,
// asks string 364; Yes makes the running store read and write and answers true (the settings
// page then shows the new mode), No answers false.
bool allowThumbnailWriting(QWidget* parent);

// Runs the batch creation or the optimisation dialog modally (after the question above).
void runThumbnailBatchCreation(QWidget* parent, filelist::Document& document);
void runThumbnailOptimisation(QWidget* parent, filelist::Document& document);

}  // namespace tesuvo::app
