#pragma once

#include <QString>

namespace quorvic {

// Storage bus types; the numbers are the ones stored and compared elsewhere.
enum DriveBusType : int {
    BusUnknown = 0,
    BusScsi = 1,
    BusAtapi = 2,
    BusAta = 3,
    Bus1394 = 4,
    BusSsa = 5,
    BusFibre = 6,
    BusUsb = 7,
    BusNvme = 17,
};

// The folder standing for /sys (tests point it at a folder of their own).
void set_sys_root(const QString &root);
QString sys_root();

// The bus of the block device that holds the path: found through the
// device number of the path's file system in <sys root>/dev/block/MAJ:MIN and
// the bus named in that device's path (usb, firewire, ata, nvme, scsi).
// BusUnknown when the path's file system has no block device (overlay,
// tmpfs, network) or nothing can be read.
int drive_bus_type(const QString &path);

// The name of a bus type: "Unknow", "Scsi", "Atapi", "Ata", "1394", "Ssa",
// "Fibre", "Usb", or "알수 없음" for any other value.
QString drive_bus_type_name(int busType);

// True when the program folder lies on a drive attached by USB or IEEE 1394.
// Asked once per run: the answer is kept until reset_external_drive_cache().
bool runs_from_external_drive();
// Marks the kept answer as not yet known (start-up does this first).
void reset_external_drive_cache();

} // namespace quorvic
