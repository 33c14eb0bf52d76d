#pragma once

#include "HtmlScanBytes.h"

// The bytes of one value met by a scanner (an attribute value, a title, a link's text), kept up to
// the 998-byte limit, and the one reader of attribute values: open() takes the byte that starts a value,
// ends() each byte after it.
struct ValueBuffer {
    char bytes[htmlscan::kValueBufferSize + 16];  // room for copyBytes' last block
    int count = 0;
    bool cut = false;  // a byte did not fit

    inline bool add(unsigned char b)
    {
        if (count < htmlscan::kValueLimit) {
            bytes[count++] = char(b);
            return true;
        }
        cut = true;
        return false;
    }
    // add() for each byte, in one copy.
    inline void addRange(const unsigned char *p, qint64 n, const unsigned char *pageEnd)
    {
        const qint64 take = qMin<qint64>(n, htmlscan::kValueLimit - count);
        if (take > 0) {
            htmlscan::copyBytes(bytes + count, p, take, pageEnd);
            count += int(take);
        }
        if (n > take)
            cut = true;
    }
    void clear()
    {
        count = 0;
        cut = false;
    }

    // The first byte of a value (after '=' and any whitespace): a double or single quote opens a quoted
    // value and is answered; any other byte is the value's first byte, kept, and ' ' is answered: the
    // value then ends at a space.
    [[gnu::always_inline]] inline unsigned char open(unsigned char b)
    {
        if (b == '"' || b == '\'')
            return b;
        add(b);
        return ' ';
    }
    // A byte of a value being read: true when it ends the value (the value's quote, and with endsAtTag
    // a '>'), which is then not kept; any other byte is kept. A quote of -1 matches no byte.
    [[gnu::always_inline]] inline bool ends(unsigned char b, int quote, bool endsAtTag = true)
    {
        if (int(b) == quote || (endsAtTag && b == '>'))
            return true;
        add(b);
        return false;
    }
};
