/*
 * The Susie plug-in interface as Tesuvo speaks it on Linux: one header shared by the host and
 * every plug-in.
 *
 * A plug-in is an ELF shared object named "*.spi" that exports the C functions below with
 * default visibility and hides everything else. Sizes are fixed-width so that records keep their
 * published sizes; wide characters are UTF-16 (char16_t); narrow strings are UTF-8.
 *
 * Memory handles: what the classic interface passed as global memory handles is a SpiHandle
 * here, made and read with the inline functions at the end of this file. Host and plug-ins use
 * the same definitions (and the same C library), so either side may free what the other made.
 */
#ifndef TESUVO_SPI_SPI_H
#define TESUVO_SPI_SPI_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#ifdef __cplusplus
#include <uchar.h>
extern "C" {
#else
#include <uchar.h>
#endif

#define SPI_EXPORT __attribute__((visibility("default")))

typedef void* SpiHandle;                                       /* a memory handle */
typedef int (*SpiProgress)(int num, int denom, intptr_t data); /* nonzero cancels */

/* flag bits 0 to 2: where `buf` points */
#define SPI_INPUT_FILE 0   /* buf is a file name */
#define SPI_INPUT_MEMORY 1 /* buf is a memory block of len bytes */
/* GetFile: bit 8 set returns the member in memory through *(SpiHandle*)dest */
#define SPI_OUTPUT_MEMORY 0x100

/* results */
#define SPI_OK 0
#define SPI_NOT_IMPLEMENTED (-1)
#define SPI_CANCELLED 1
#define SPI_UNKNOWN_FORMAT 2
#define SPI_BROKEN_DATA 3
#define SPI_NO_MEMORY 4
#define SPI_MEMORY_ERROR 5
#define SPI_FILE_READ_ERROR 6
#define SPI_INTERNAL_ERROR 8

#pragma pack(push, 1)
typedef struct { /* picture information, 26 bytes */
    int32_t left, top;
    uint32_t width, height;
    uint16_t x_density, y_density;
    int16_t colorDepth;
    SpiHandle hInfo; /* text, or null */
} SpiPictureInfo;

typedef struct { /* archive file information, 428 bytes */
    uint8_t method[8];
    uint32_t position, compsize, filesize;
    int32_t timestamp;
    char path[200];
    char filename[200];
    uint32_t crc;
} SpiFileInfo;

typedef struct { /* wide form, 828 bytes */
    uint8_t method[8];
    uint32_t position, compsize, filesize;
    int32_t timestamp;
    char16_t path[200];
    char16_t filename[200];
    uint32_t crc;
} SpiFileInfoW;

typedef struct {   /* the header of a picture's information handle, 40 bytes */
    uint32_t size; /* 40 */
    int32_t width;
    int32_t height; /* rows as stored; the rows are bottom-up unless the entry point says not */
    uint16_t planes;
    uint16_t bitCount;    /* 1, 4, 8, 24 or 32 */
    uint32_t compression; /* 0: none */
    uint32_t sizeImage;
    int32_t xPelsPerMeter, yPelsPerMeter;
    uint32_t colorsUsed, colorsImportant;
} SpiBitmapInfoHeader;

typedef struct { /* one colour table entry following the header */
    uint8_t blue, green, red, reserved;
} SpiRgbQuad;
#pragma pack(pop)

/* The exports. Each plug-in exports the ones it implements. */
typedef int (*SpiGetPluginInfo)(int infono, char* buf, int buflen);
typedef int (*SpiIsSupported)(const char* filename, const void* header2k);
typedef int (*SpiIsSupportedW)(const char16_t* filename, const void* header2k);
typedef int (*SpiGetPictureInfo)(const char* buf, intptr_t len, unsigned flag,
                                 SpiPictureInfo* info);
typedef int (*SpiGetPictureInfoW)(const char16_t* buf, intptr_t len, unsigned flag,
                                  SpiPictureInfo* info);
typedef int (*SpiGetPicture)(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                             SpiHandle* hBits, SpiProgress progress, intptr_t data);
typedef int (*SpiGetPictureW)(const char16_t* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgress progress, intptr_t data);
/* GetPictureRev(W) and GetPreview(W) have the signatures of GetPicture(W). */
typedef int (*SpiGetArchiveInfo)(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo);
typedef int (*SpiGetArchiveInfoW)(const char16_t* buf, intptr_t len, unsigned flag,
                                  SpiHandle* hInfo);
typedef int (*SpiGetFileInfo)(const char* buf, intptr_t len, const char* filename, unsigned flag,
                              SpiFileInfo* info);
typedef int (*SpiGetFileInfoW)(const char16_t* buf, intptr_t len, const char16_t* filename,
                               unsigned flag, SpiFileInfoW* info);
typedef int (*SpiGetFile)(const char* src, intptr_t len, char* dest, unsigned flag,
                          SpiProgress progress, intptr_t data);
typedef int (*SpiGetFileW)(const char16_t* src, intptr_t len, char16_t* dest, unsigned flag,
                           SpiProgress progress, intptr_t data);
typedef int (*SpiConfigurationDlg)(void* parent, int fnc); /* parent: the host's QWidget* */
typedef int (*SpiIsVexlor)(void);
/* Optional: why the last call on this thread failed, in the library's words, as UTF-8 cut to
   `buflen` - 1 bytes and terminated; the length written, 0 when there is nothing to tell. */
typedef int (*SpiGetLastProblem)(char* buf, int buflen);
/* Optional: vector pictures (SVG, WMF, EMF) decoded by later calls on this thread are rendered
   `percent` / 100 times their own size; 100 is their own size again. */
typedef void (*SpiSetVectorScale)(int percent);
typedef int (*SpiSolidCallback)(const void* data, uint32_t size, uint64_t offset,
                                const SpiFileInfoW* info, int* cancel);
typedef int (*SpiExtractSolidArchive)(const char16_t* archive, SpiSolidCallback callback);

/* ---- memory handles ---------------------------------------------------------------------- */

typedef struct {
    uint32_t magic;
    uint32_t lockCount;
    uint64_t size;
} SpiMemoryHeader; /* 16 bytes, so the data after it stays 16-byte aligned */

#define SPI_MEMORY_MAGIC 0x4D495053u /* "SPIM" */

/* A zero-filled block of `size` bytes; null when it cannot be made. */
static inline SpiHandle SpiMemoryAlloc(size_t size) {
    if (size > (size_t)-1 - sizeof(SpiMemoryHeader)) return NULL;
    SpiMemoryHeader* header = (SpiMemoryHeader*)calloc(1, sizeof(SpiMemoryHeader) + size);
    if (!header) return NULL;
    header->magic = SPI_MEMORY_MAGIC;
    header->size = size;
    return header;
}

static inline int SpiMemoryValid(SpiHandle handle) {
    return handle && ((const SpiMemoryHeader*)handle)->magic == SPI_MEMORY_MAGIC;
}

/* The data of a handle; null for an invalid handle. */
static inline void* SpiMemoryLock(SpiHandle handle) {
    if (!SpiMemoryValid(handle)) return NULL;
    SpiMemoryHeader* header = (SpiMemoryHeader*)handle;
    ++header->lockCount;
    return header + 1;
}

static inline void SpiMemoryUnlock(SpiHandle handle) {
    if (!SpiMemoryValid(handle)) return;
    SpiMemoryHeader* header = (SpiMemoryHeader*)handle;
    if (header->lockCount > 0) --header->lockCount;
}

/* The byte size a handle was made with; 0 for an invalid handle. */
static inline size_t SpiMemorySize(SpiHandle handle) {
    return SpiMemoryValid(handle) ? (size_t)((const SpiMemoryHeader*)handle)->size : 0;
}

static inline void SpiMemoryFree(SpiHandle handle) {
    if (!SpiMemoryValid(handle)) return;
    ((SpiMemoryHeader*)handle)->magic = 0;
    free(handle);
}

/*
 * What a host may learn from a plug-in's file without loading it. A plug-in may place one
 * constant string in the ELF section SPI_FILE_INFO_SECTION, made of NUL-terminated parts:
 *   SPI_FILE_INFO_MAGIC
 *   flags, separated by spaces: "vexlor" (exports IsVexlor), "configurable" (exports
 *     ConfigurationDlg), "deferred" (only the API version and description follow; the file types
 *     depend on the running system and come from GetPluginInfo)
 *   then the GetPluginInfo answers from number 0 on, exactly as the plug-in gives them.
 * A host reading it need not open the plug-in (and the libraries it needs) until the plug-in has
 * a picture or an archive to read. SPI_FILE_INFO declares that string.
 */
#define SPI_FILE_INFO_SECTION ".spi_file_info"
#define SPI_FILE_INFO_MAGIC "spi-file-info 1"
#define SPI_FILE_INFO(name) __attribute__((used, section(SPI_FILE_INFO_SECTION))) const char name[]

#ifdef __cplusplus
}
#endif

#endif /* TESUVO_SPI_SPI_H */
