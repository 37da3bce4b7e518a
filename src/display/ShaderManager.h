#pragma once

#include "display/EffectCatalogue.h"
#include "display/EffectSource.h"
#include "display/gpu/EffectProgram.h"

#include <memory>
#include <vector>

namespace tesuvo::display {

namespace gpu {
class Device;
}

// The filter effects of the catalogue with what the device made of them. An effect's file is read
// and compiled on its first use since the device was made; one that cannot be read or does not
// compile is reported once (the diagnostic log and standard error, with the compiler's message)
// and left out: the picture is drawn without it. GUI thread.
class ShaderManager {
public:
    explicit ShaderManager(EffectCatalogue catalogue) : catalogue_(std::move(catalogue)) {
        effects_.resize(catalogue_.records().size());
    }

    const EffectCatalogue& catalogue() const { return catalogue_; }
    int count() const { return int(effects_.size()); }

    // The effect's program, loading it on first use; null when it cannot be used.
    const gpu::EffectProgram* use(int index, gpu::Device& device);
    // The effect was tried since the device was made and is usable.
    bool loaded(int index) const;
    bool attempted(int index) const;
    // The recognised parameters the effect's file declares (the file is read when first asked).
    bool declares(int index, const QString& parameter);
    bool readsToneCurve(int index) { return declares(index, QStringLiteral("ToneCurveTexture")); }
    bool disablesHalfPixelOffset(int index) {
        return declares(index, QStringLiteral("DISABLE_HALF_PIXEL_OFFSET"));
    }
    // Why the effect could not be loaded (empty when it could, or was not tried).
    QString error(int index) const;

    // Drops every program (the device is going; the context is current). Files are read again.
    void releaseAll();

    // Where failures are written: the folder of the diagnostic log (empty: standard error only).
    void setLogFolder(const QString& folder) { logFolder_ = folder; }

private:
    struct Effect {
        bool sourceRead = false;
        EffectSource source;
        bool attempted = false;
        std::unique_ptr<gpu::EffectProgram> program;
        QString error;
    };
    Effect* at(int index);
    const Effect* at(int index) const;
    void readSource(int index, Effect& effect);
    void report(int index, const QString& message);

    EffectCatalogue catalogue_;
    std::vector<Effect> effects_;
    QString logFolder_;
};

}  // namespace tesuvo::display
