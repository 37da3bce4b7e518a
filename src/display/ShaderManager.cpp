/*
 * Loads filter effects on demand and remembers the outcome, success or failure, so neither the
 * file nor the compiler is tried again until `releaseAll`. Each effect shares its index with a
 * catalogue record. `declares` may read the source first, and a later `use` then compiles that
 * same copy.
 */
#include "display/ShaderManager.h"

#include "display/gpu/Device.h"
#include "display/gpu/DeviceLog.h"

#include <cstdio>

namespace tesuvo::display {

ShaderManager::Effect* ShaderManager::at(int index) {
    return index >= 0 && index < count() ? &effects_[size_t(index)] : nullptr;
}

const ShaderManager::Effect* ShaderManager::at(int index) const {
    return index >= 0 && index < count() ? &effects_[size_t(index)] : nullptr;
}

// The flag is set whether or not reading succeeds, so a missing file is not read on every frame.
void ShaderManager::readSource(int index, Effect& effect) {
    if (effect.sourceRead) return;
    effect.sourceRead = true;
    effect.source = LoadEffectSource(catalogue_.records()[size_t(index)].path);
}

// Marked as attempted before anything can fail, so a broken effect is reported once and later
// calls just return null. The manager keeps ownership of the returned program.
const gpu::EffectProgram* ShaderManager::use(int index, gpu::Device& device) {
    Effect* effect = at(index);
    if (!effect) return nullptr;
    if (!effect->attempted) {
        effect->attempted = true;
        readSource(index, *effect);
        if (!effect->source.ok) {
            report(index, effect->source.error);
        } else {
            QByteArray message;
            effect->program = device.buildEffect(effect->source.code.toUtf8(), &message);
            if (!effect->program) report(index, QString::fromUtf8(message));
        }
    }
    return effect->program.get();
}

bool ShaderManager::loaded(int index) const {
    const Effect* effect = at(index);
    return effect && effect->program != nullptr;
}

bool ShaderManager::attempted(int index) const {
    const Effect* effect = at(index);
    return effect && effect->attempted;
}

// Reads but does not compile, and leaves a read error unreported until `use` meets it.
bool ShaderManager::declares(int index, const QString& parameter) {
    Effect* effect = at(index);
    if (!effect) return false;
    readSource(index, *effect);
    return effect->source.parameters.contains(parameter);
}

QString ShaderManager::error(int index) const {
    const Effect* effect = at(index);
    return effect ? effect->error : QString();
}

// Resetting the whole entry also clears the flags and the error. Pointers obtained from `use` are
// invalid afterwards.
void ShaderManager::releaseAll() {
    for (Effect& effect : effects_) effect = Effect{};
}

// The index must already be checked, since it is used directly.
void ShaderManager::report(int index, const QString& message) {
    Effect& effect = effects_[size_t(index)];
    const QString path = catalogue_.records()[size_t(index)].path;
    effect.error = message.trimmed();
    const QByteArray text = (path + QStringLiteral(": ") + effect.error).toUtf8();
    std::fprintf(stderr, "tesuvo: effect not loaded: %s\n", text.constData());
    if (!logFolder_.isEmpty()) gpu::appendDeviceLog(logFolder_, "Effect not loaded", text);
}

}  // namespace tesuvo::display
