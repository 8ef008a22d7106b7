#include "foundation/treecopier/FtpSession.h"

#include "win/core/Errors.h"

namespace qvfile {

class FtpSession::Impl {};

FtpSession::FtpSession() = default;
FtpSession::~FtpSession() = default;
void FtpSession::SetTimeouts(long, long) {}
unsigned long FtpSession::List(const FtpAddress&, std::vector<Item>&) {
    return win::ERROR_NOT_SUPPORTED;
}
unsigned long FtpSession::Stat(const FtpAddress&, Item&) {
    return win::ERROR_NOT_SUPPORTED;
}
unsigned long FtpSession::Download(const FtpAddress&, int, const Progress&) {
    return win::ERROR_NOT_SUPPORTED;
}
unsigned long FtpSession::Upload(int, const FtpAddress&, const struct timespec&, const Progress&) {
    return win::ERROR_NOT_SUPPORTED;
}
unsigned long FtpSession::MakeFolder(const FtpAddress&) {
    return win::ERROR_NOT_SUPPORTED;
}
unsigned long FtpSession::DeleteFile(const FtpAddress&) {
    return win::ERROR_NOT_SUPPORTED;
}
unsigned long FtpSession::RemoveFolder(const FtpAddress&) {
    return win::ERROR_NOT_SUPPORTED;
}

} // namespace qvfile
