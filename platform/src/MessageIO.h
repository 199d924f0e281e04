#ifndef HOST_MESSAGE_IO_H
#define HOST_MESSAGE_IO_H

#include <Message.h>

// Writes the flattened form of message to fd; the status of the first write that failed.
status_t write_flattened(const BMessage& message, int fd);

#endif
