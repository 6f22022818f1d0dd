#pragma once
// Opening a DEM file with the reader its extension names.

#include "dem/DEMLib.h"

#include <filesystem>
#include <span>

namespace kv {

// True for names ending in ".ddf" in any case: a module of an SDTS transfer.
bool IsSDTSFileName(const std::filesystem::path& fileName);

// True for the name of an SDTS transfer's cell module, "????CEL?.DDF" in any case
// (7001CEL0.DDF): the module that opens the transfer.
bool IsSDTSCellModuleName(const std::filesystem::path& fileName);

// True when `head` (a file's first bytes) starts with the leader of an ISO 8211 data descriptive
// record, as every module of an SDTS transfer does: a record length, the leader identifier 'L',
// a field area address and an entry map, all in digits where digits belong.
bool HasISO8211Leader(std::span<const char> head);

// Refills `dem` from the SDTS transfer whose cell module is `fileName`. Another module than the
// cell module (7001IDEN.DDF) is refused with a message naming the cell module to open. Throws
// EKorvelaError (or std::bad_alloc) when the load fails; the grid then stays valid but may be
// partly refilled.
void LoadSDTSTransfer(const std::filesystem::path& fileName, TDEMArray& dem);

// Refills `dem` from `fileName`: ".ddf" (any case) goes to LoadSDTSTransfer, anything else,
// no extension included, to the USGS DEM reader. Throws as those do.
void LoadDEMByExtension(const std::filesystem::path& fileName, TDEMArray& dem);

} // namespace kv
