#include "platform/GhostscriptLibrary.h"

#include <vector>

namespace tesuvo::platform {

namespace {

constexpr int kUtf8Encoding = 1;  // GS_ARG_ENCODING_UTF8
constexpr int kNoInstance = -100;

// Where an instance's printing goes, reached through the caller handle.
struct OutputSink {
    const std::function<void(const QByteArray&)>* output;
};

int readNothing(void*, char*, int) {
    return 0;  // end of file: a document reading its input gets nothing and cannot wait
}

int takeOutput(void* handle, const char* text, int length) {
    const auto* sink = static_cast<OutputSink*>(handle);
    if (sink && sink->output && *sink->output && length > 0)
        (*sink->output)(QByteArray(text, length));
    return length;
}

}  // namespace

bool GhostscriptLibrary::load(const QString& path) {
    const QString name = path.isEmpty() ? QStringLiteral("libgs.so.10") : path;
    // Ghostscript's own libraries (fontconfig among them) stay for the process's life: it runs
    // one interpreter and ends, and a thread checker stops a process that unloads them.
    if (!library_.open(name, DynamicLibrary::Unload::Never)) {
        error_ = QStringLiteral("cannot load %1: %2").arg(name, library_.errorString());
        return false;
    }
    const bool complete = library_.findInto(newInstance_, "gsapi_new_instance") &&
                          library_.findInto(deleteInstance_, "gsapi_delete_instance") &&
                          library_.findInto(setArgEncoding_, "gsapi_set_arg_encoding") &&
                          library_.findInto(setStdio_, "gsapi_set_stdio") &&
                          library_.findInto(initWithArgs_, "gsapi_init_with_args") &&
                          library_.findInto(exit_, "gsapi_exit");
    if (!complete) {
        error_ = QStringLiteral("%1 lacks the Ghostscript interface").arg(name);
        library_.close();
        return false;
    }
    return true;
}

int GhostscriptLibrary::run(const QStringList& arguments,
                            const std::function<void(const QByteArray&)>& output) {
    if (!newInstance_) return kNoInstance;
    OutputSink sink{&output};
    void* instance = nullptr;
    if (newInstance_(&instance, &sink) < 0 || !instance) return kNoInstance;
    setArgEncoding_(instance, kUtf8Encoding);
    setStdio_(instance, readNothing, takeOutput, takeOutput);
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(arguments.size()));
    for (const QString& argument : arguments) bytes.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : bytes) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int code = initWithArgs_(instance, int(bytes.size()), argv.data());
    const int exitCode = exit_(instance);
    deleteInstance_(instance);
    return succeeded(code) ? exitCode : code;
}

}  // namespace tesuvo::platform
