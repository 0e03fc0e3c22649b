#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// Whether a downloaded file is a program this system can run, before it replaces one.
struct ExecutablePlatform {
    enum class Format { Elf, Pe };
    Format format;
    quint16 machine; // ELF e_machine or PE Machine; 0 accepts any
    bool is64;
    bool bigEndian;

    // The platform the updater itself was built for.
    static ExecutablePlatform host();
};

// True when bytes start as an executable image (ELF program or shared object; PE image that
// is not a DLL) of the given platform.
bool isExecutableFor(QByteArrayView bytes, const ExecutablePlatform &platform);
