/*
 * Turns shader sources into a linked program, going through a binary saved on disk when the
 * context supports it. The driver's entry points and formats are looked up first, then the file is
 * tried under a key made from the driver strings and both sources. When that gives no program, the
 * sources are compiled and the fresh binary is written back. Failures of the cache are silent and
 * cost only time; only compiler and linker failures reach the caller. The calls need the context
 * to be current.
 */
#include "display/gpu/ProgramBinaryCache.h"

#include "display/gpu/ProgramBinaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace tesuvo::display::gpu {

namespace {

constexpr GLenum kRetrievableHint = 0x8257;   // GL_PROGRAM_BINARY_RETRIEVABLE_HINT
constexpr GLenum kBinaryLength = 0x8741;      // GL_PROGRAM_BINARY_LENGTH
constexpr GLenum kNumBinaryFormats = 0x87FE;  // GL_NUM_PROGRAM_BINARY_FORMATS
constexpr GLenum kBinaryFormats = 0x87FF;     // GL_PROGRAM_BINARY_FORMATS

// The program-binary entry points, beyond what a 3.3 core function table holds.
struct BinaryFunctions {
    using Get = void(QOPENGLF_APIENTRYP)(GLuint, GLsizei, GLsizei*, GLenum*, void*);
    using Load = void(QOPENGLF_APIENTRYP)(GLuint, GLenum, const void*, GLsizei);
    using Parameter = void(QOPENGLF_APIENTRYP)(GLuint, GLenum, GLint);
    Get get = nullptr;
    Load load = nullptr;
    Parameter parameter = nullptr;
    std::vector<GLint> formats;

    // Loading and storing are switched on together: one missing entry point or an empty format
    // list turns the whole cache off.
    bool usable() const { return get && load && parameter && !formats.empty(); }
    bool knows(uint32_t format) const {
        return std::find(formats.begin(), formats.end(), GLint(format)) != formats.end();
    }
};

// Each early return leaves the function pointers null, so usable() is false and the caller simply
// compiles.
BinaryFunctions resolveBinaryFunctions(QOpenGLContext* context, QOpenGLFunctions_3_3_Core* gl) {
    BinaryFunctions functions;
    const QSurfaceFormat format = context->format();
    const bool core41 =
        format.majorVersion() > 4 || (format.majorVersion() == 4 && format.minorVersion() >= 1);
    // Support is settled before any address is looked up, since a non-null address alone does not
    // prove that the context implements the function.
    if (!core41 && !context->hasExtension("GL_ARB_get_program_binary")) return functions;
    GLint count = 0;
    gl->glGetIntegerv(kNumBinaryFormats, &count);
    if (count <= 0) return functions;
    // The driver writes as many values as it reported, so the vector must have that size before
    // its data is handed over.
    functions.formats.resize(size_t(count));
    gl->glGetIntegerv(kBinaryFormats, functions.formats.data());
    functions.get =
        reinterpret_cast<BinaryFunctions::Get>(context->getProcAddress("glGetProgramBinary"));
    functions.load =
        reinterpret_cast<BinaryFunctions::Load>(context->getProcAddress("glProgramBinary"));
    functions.parameter = reinterpret_cast<BinaryFunctions::Parameter>(
        context->getProcAddress("glProgramParameteri"));
    return functions;
}

// A driver update or an edited shader changes the key, so an old file is refused without any
// explicit clearing. The order vertex, then fragment is part of the key.
QByteArray keyOf(const ProgramRequest& request) {
    return programKey(request.vendor, request.renderer, request.version,
                      {request.vertexSource, request.fragmentSource});
}

GlProgram loadCached(QOpenGLFunctions_3_3_Core* gl, const BinaryFunctions& functions,
                     const QByteArray& key, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 limit = kProgramFileHeaderBytes + kMaxProgramBinaryBytes;
    // The size is tested before reading, so an oversized file costs no memory; the read below is
    // bounded by the same limit.
    if (file.size() > limit) return {};
    const QByteArray bytes = file.read(limit);
    ProgramBinary binary;
    if (decodeProgramFile(bytes, key, &binary) != ProgramFileStatus::Ok) return {};
    // Passing a format the driver does not list is a GL error, so such a file counts as a miss
    // before the driver sees it.
    if (!functions.knows(binary.format)) return {};
    GlProgram program(gl, gl->glCreateProgram());
    functions.load(program.get(), GLenum(binary.format), binary.bytes.constData(),
                   GLsizei(binary.bytes.size()));
    // glProgramBinary returns nothing; the link status tells whether the driver took the binary.
    // On refusal the owning `program` deletes the name on return.
    GLint linked = 0;
    gl->glGetProgramiv(program.get(), GL_LINK_STATUS, &linked);
    if (linked) return program;
    // A refused binary may leave an error behind; the compiled program starts from a clean slate.
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    return {};
}

void storeBinary(QOpenGLFunctions_3_3_Core* gl, const BinaryFunctions& functions,
                 const GlProgram& program, const QByteArray& key, const QString& path) {
    GLint length = 0;
    gl->glGetProgramiv(program.get(), kBinaryLength, &length);
    // A length of 0 means the driver offers no binary. One above the limit would be refused by
    // loadCached at the next start, so it is not written.
    if (length <= 0 || length > kMaxProgramBinaryBytes) return;
    ProgramBinary binary;
    binary.bytes.resize(length);
    GLsizei written = 0;
    GLenum format = 0;
    functions.get(program.get(), length, &written, &format, binary.bytes.data());
    if (written <= 0 || written > length) return;
    // The driver may write less than it announced; the rest of the buffer must not enter the file
    // or its checksum.
    binary.bytes.truncate(written);
    binary.format = format;
    // A cache: when the folder or the file cannot be written, the next start compiles again.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted or
    // failed write leaves the previous file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(encodeProgramFile(key, binary));
    file.commit();
}

// No length is passed to GL, so `source` must end in a zero byte. On failure the shader name is
// deleted and an empty owner returned.
GlShader compileShader(QOpenGLFunctions_3_3_Core* gl, GLenum kind, const char* source,
                       QByteArray* error) {
    GlShader shader(gl, gl->glCreateShader(kind));
    gl->glShaderSource(shader.get(), 1, &source, nullptr);
    gl->glCompileShader(shader.get());
    GLint ok = 0;
    gl->glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    // Zero-filled, with one byte held back from GL, so the text is terminated even when the driver
    // writes nothing; a longer log is cut.
    char log[2048] = {};
    gl->glGetShaderInfoLog(shader.get(), sizeof log - 1, nullptr, log);
    if (error) *error = QByteArray("shader: ") + log;
    return {};
}

// `markRetrievable` (glProgramParameteri, or null) asks the driver to keep the binary.
GlProgram compileAndLink(QOpenGLFunctions_3_3_Core* gl, const ProgramRequest& request,
                         BinaryFunctions::Parameter markRetrievable, QByteArray* error) {
    // The first failing stage ends the build, so `error` holds the message of one stage. Both
    // shaders may go at the end of this function: GL keeps a deleted shader alive while it is
    // attached to a program.
    const GlShader vertex = compileShader(gl, GL_VERTEX_SHADER, request.vertexSource, error);
    if (!vertex) return {};
    const GlShader fragment = compileShader(gl, GL_FRAGMENT_SHADER, request.fragmentSource, error);
    if (!fragment) return {};
    GlProgram program(gl, gl->glCreateProgram());
    gl->glAttachShader(program.get(), vertex.get());
    gl->glAttachShader(program.get(), fragment.get());
    // The hint takes effect at the next link, so it has to come before glLinkProgram.
    if (markRetrievable) markRetrievable(program.get(), kRetrievableHint, GL_TRUE);
    gl->glLinkProgram(program.get());
    GLint linked = 0;
    gl->glGetProgramiv(program.get(), GL_LINK_STATUS, &linked);
    if (linked) return program;
    char log[2048] = {};
    gl->glGetProgramInfoLog(program.get(), sizeof log - 1, nullptr, log);
    if (error) *error = QByteArray("program: ") + log;
    return {};
}

}  // namespace

GlProgram buildProgram(QOpenGLContext* context, QOpenGLFunctions_3_3_Core* gl,
                       const ProgramRequest& request, ProgramOrigin* origin, QByteArray* error) {
    // Set up front, so the caller reads Compiled even when the build fails and null is returned.
    if (origin) *origin = ProgramOrigin::Compiled;
    BinaryFunctions functions;
    // Without a cache file the functions stay empty, and the test below leads straight to
    // compiling, without the hint.
    if (!request.cacheFile.isEmpty()) functions = resolveBinaryFunctions(context, gl);
    if (!functions.usable()) return compileAndLink(gl, request, nullptr, error);

    const QByteArray key = keyOf(request);
    if (GlProgram cached = loadCached(gl, functions, key, request.cacheFile)) {
        if (origin) *origin = ProgramOrigin::Cached;
        return cached;
    }
    GlProgram program = compileAndLink(gl, request, functions.parameter, error);
    // Only a linked program is stored, so a failed build leaves any existing file as it was.
    if (program) storeBinary(gl, functions, program, key, request.cacheFile);
    return program;
}

}  // namespace tesuvo::display::gpu
