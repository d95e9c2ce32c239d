// Traditional PKWARE decryption and the password check on an entry's encryption header.
#pragma once
