#pragma once

#include <QString>

// Where the host finds what it starts, from its own folder: the installed
// layout (bin/pesagem-host, lib/pesagemdif/...) or the build tree
// (src/host/pesagem-host, module/, tools/).
namespace install_layout {

// The module library: lib/pesagemdif/libPesagemDIF.so beside bin/, else the build tree's.
QString modulePath();

// The folder of the simulators (scale-sim/scale-sim, ...): lib/pesagemdif/tools, else the build tree's tools/.
QString toolsDir();

// The suitedb program: beside the host, else the build tree's; empty when neither is there.
QString suitedbPath();

} // namespace install_layout
