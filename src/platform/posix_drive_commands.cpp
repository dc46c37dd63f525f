// Firmware commands on Linux: NVMe admin commands through the namespace's node (the kernel hands
// back -1 for its own failure, 0 for success and the drive's status otherwise), SCSI and ATA
// commands through SG_IO.

#include "platform/drive_commands.h"

#include <linux/fs.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vantor::platform {

namespace {

// Sends raw commands to a drive through an open Linux block-device descriptor. OpenDriveToAsk
// opens the node and checks that it is a block device, and DriveCommandsOf wraps a descriptor in
// LinuxDriveCommands. Its Nvme and Scsi methods each build a kernel request, repeat it while
// interrupted, and turn the answer into a completion. An errno from the ioctl itself goes to the
// completion's error field, and an answer from the drive goes to its status fields, so callers can
// tell a refused request from a failed command. LinuxDriveCommands never closes its descriptor, so
// the descriptor must outlive the object.
class LinuxDriveCommands : public DriveCommands {
public:
    explicit LinuxDriveCommands(int descriptor) : fd_(descriptor) {}

    std::uint32_t NvmeNamespace() override {
        const int id = ioctl(fd_, NVME_IOCTL_ID);
        // A failed call (-1) and a zero answer both give 0, so 0 means no namespace is known.
        return id > 0 ? static_cast<std::uint32_t>(id) : 0;
    }

    NvmeCompletion Nvme(const NvmeCommand& command) override {
        NvmeCompletion completion;
        // The read buffer is zero-filled to readLength and lives in the returned completion, so
        // any bytes the drive does not send stay zero.
        completion.data.assign(command.readLength, 0);
        nvme_admin_cmd cmd{};
        cmd.opcode = command.opcode;
        cmd.nsid = command.nsid;
        cmd.cdw10 = command.cdw10;
        cmd.cdw11 = command.cdw11;
        cmd.cdw12 = command.cdw12;
        cmd.cdw13 = command.cdw13;
        cmd.cdw14 = command.cdw14;
        cmd.cdw15 = command.cdw15;
        cmd.timeout_ms = command.timeoutMs;
        // Only reads move data. With readLength 0, addr and data_len stay zero from the
        // value-initialised request.
        if (command.readLength != 0) {
            cmd.addr = reinterpret_cast<std::uintptr_t>(completion.data.data());
            cmd.data_len = command.readLength;
        }
        int answer = 0;
        // An interrupted call is repeated, so EINTR never reaches the caller.
        do {
            answer = ioctl(fd_, NVME_IOCTL_ADMIN_CMD, &cmd);
        } while (answer < 0 && errno == EINTR);
        if (answer < 0) {
            // Only the kernel's own failure sets error, and status and result then keep their
            // defaults.
            completion.error = errno;
        } else {
            // The status field without its phase bit, as the drive put it.
            completion.status = static_cast<std::uint16_t>(answer & 0x7FFF);
            // The command's result dword, which the kernel copies back into the request.
            completion.result = cmd.result;
        }
        return completion;
    }

    ScsiCompletion Scsi(const ScsiCommand& command) override {
        ScsiCompletion completion;
        // The CDB and the write data are copied so that SG_IO gets the non-const pointers it takes
        // and the caller's command stays untouched.
        std::vector<std::uint8_t> cdb = command.cdb;
        std::vector<std::uint8_t> buffer;
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.cmdp = cdb.data();
        io.cmd_len = static_cast<unsigned char>(cdb.size());
        // There is room for 64 bytes of sense data, and the buffer is cut to the length the kernel
        // wrote once the call returns.
        completion.sense.assign(64, 0);
        io.sbp = completion.sense.data();
        io.mx_sb_len = static_cast<unsigned char>(completion.sense.size());
        io.timeout = command.timeoutMs;
        // A read length wins when a command also carries write data. A command with neither moves
        // no data.
        if (command.readLength != 0) {
            completion.data.assign(command.readLength, 0);
            io.dxfer_direction = SG_DXFER_FROM_DEV;
            io.dxferp = completion.data.data();
            io.dxfer_len = command.readLength;
        } else if (!command.write.empty()) {
            buffer = command.write;
            io.dxfer_direction = SG_DXFER_TO_DEV;
            io.dxferp = buffer.data();
            io.dxfer_len = static_cast<unsigned>(buffer.size());
        } else {
            io.dxfer_direction = SG_DXFER_NONE;
        }
        int answer = 0;
        do {
            answer = ioctl(fd_, SG_IO, &io);
        } while (answer < 0 && errno == EINTR);
        if (answer < 0) {
            completion.error = errno;
            // With no answer from the device there is no sense to report, so the buffer is
            // emptied.
            completion.sense.clear();
            return completion;
        }
        completion.status = io.status;
        completion.hostStatus = io.host_status;
        completion.driverStatus = io.driver_status;
        completion.sense.resize(std::min<std::size_t>(io.sb_len_wr, completion.sense.size()));
        // The data is trimmed by the residual count: a 512-byte read with resid 12 keeps 500
        // bytes.
        if (command.readLength != 0 && io.resid > 0)
            completion.data.resize(completion.data.size() - std::min<std::size_t>(io.resid, completion.data.size()));
        return completion;
    }

private:
    int fd_;
};

}  // namespace

// Wraps the descriptor without taking it over. The caller keeps it open for the object's life and
// closes it.
std::unique_ptr<DriveCommands> DriveCommandsOf(int descriptor) {
    return std::make_unique<LinuxDriveCommands>(descriptor);
}

Status OpenDriveToAsk(const std::string& path, File& file) {
    // Opens read-only and nonblocking, then refuses anything that is not a block device with
    // EINVAL, closing what it opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Status::Error(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        close(fd);
        return Status::Error(EINVAL);
    }
    file.Adopt(fd, true);
    return Status::Ok();
}

// Returns 0 when the kernel accepts BLKFLSBUF, and otherwise the errno of the refusal.
int FlushDeviceBuffers(int descriptor) { return ioctl(descriptor, BLKFLSBUF, 0) == 0 ? 0 : errno; }

}  // namespace vantor::platform
