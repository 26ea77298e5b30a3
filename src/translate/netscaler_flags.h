/*
 * Names the bits of the flag words that NetScaler exports and ties the tables to their element
 * codes. A row holds a mask, the value expected under it and a name. Bit covers a single position,
 * a wider mask reads several bits as one small number, and kAny matches when the masked field is
 * not zero. Rows are tested independently, so one word can yield several tags, which come out in
 * table order.
 */
#pragma once

#include "translate/flags.h"

namespace marrowgate::translate {

inline constexpr Flag kNetscalerAccessInsightFlags[] = {
    Bit(0, "Last Authentication"),
    Bit(1, "Pre-Authentication"),
    Bit(2, "Post-Authentication"),
};

inline constexpr Flag kNetscalerAppflowFeatures[] = {
    Bit(0, "Cache Redirection"),
};

inline constexpr Flag kNetscalerAppfwProfileFlags[] = {
    Bit(0, "BUFFEROVERFLOW"), Bit(1, "CONTENT_TYPE"),
    Bit(2, "COOKIE"),         Bit(3, "CSRF_TAG"),
    Bit(4, "DENYURL"),        Bit(5, "FIELDCONSISTENCY"),
    Bit(6, "FIELDFORMAT"),    Bit(7, "MAX_UPLOADS"),
    Bit(8, "REFERER_HEADER"), Bit(9, "SAFECOMMERCE"),
    Bit(10, "SAFEOBJECT"),    Bit(11, "SQL"),
    Bit(12, "STARTURL"),      Bit(13, "XSS"),
    Bit(14, "XMLDOS"),        Bit(15, "XMLFORMAT"),
    Bit(16, "XMLSQL"),        Bit(17, "XMLWSI"),
    Bit(18, "XMLXSS"),        Bit(19, "XML_ATTACHMENT"),
    Bit(20, "XML_SOAPFAULT"), Bit(21, "XML_VALIDATION"),
};

inline constexpr Flag kNetscalerEmbedObjFeoFlags[] = {
    Bit(0, "Data Inlined"),   Bit(1, "Data Moved"),     Bit(2, "Domain Sharded"),
    Bit(3, "Cache Extended"), Bit(4, "Import to Link"),
};

// The named bits reach up to 36, so this word does not fit in 32 bits. Bits 16 and 17 form one
// number: 1 is HTTP 1.0, 2 is HTTP 1.1 and 3 is HTTP 2.0. Bits 26 to 28 have names of their own
// and also act as a group. The two Brotli rows exclude each other, the first needing bit 26 clear
// and the second needing it set with bit 27 clear, so the tag cannot appear twice. 0x14000000
// gives "HTTP FIN" and "HTTP Brotli", while 0x1C000000 matches the abort row instead of either
// Brotli row.
inline constexpr Flag kNetscalerFlowFlags[] = {
    Bit(0, "Window Scaling Option"),
    Bit(1, "Selective-Acknowledgement Option"),
    {0x3C, Flag::kAny, "Netscaler Window Scale"},
    {0x3C0, Flag::kAny, "Window Scale Value"},
    {0x1C00, Flag::kAny, "MSS"},
    Bit(13, "Netscaler Endpoint Mode"),
    Bit(14, "TCP Buffering Mode"),
    Bit(15, "Compression"),
    {0x30000, 0x30000, "HTTP 2.0"},
    {0x30000, 0x10000, "HTTP 1.0"},
    {0x30000, 0x20000, "HTTP 1.1"},
    Bit(18, "PUSH Flag"),
    Bit(19, "Client-Side Measurements"),
    Bit(20, "NetScaler Generated Response"),
    Bit(21, "Caching"),
    Bit(22, "DOS Protection"),
    Bit(23, "Surge Connect"),
    Bit(24, "SSL Connection"),
    Bit(26, "HTTP FIN"),
    Bit(27, "HTTP Content-Encoding Content-Length"),
    {0x1C000000, 0x1C000000, "HTTP ABORT"},
    {0x14000000, 0x10000000, "HTTP Brotli"},
    {0x1C000000, 0x14000000, "HTTP Brotli"},
    {0x1C000000, 0x0C000000, "HTTP Chunked"},
    Bit(30, "NetScaler to Client"),
    Bit(31, "Server to NetScaler"),
    {0xC0000000, 0xC0000000, "NetScaler to Server"},
    Bit(32, "NetScaler Response Before Request"),
    Bit(33, "HTTP END"),
    Bit(35, "Cache Bypass with CR"),
    Bit(36, "HTTP Request Received by CR vServer"),
};

// The low two bits are one number, not two flags, so 7 reads as 3, "Miss", plus bit 2, "Compressed
// Response".
inline constexpr Flag kNetscalerIcFlags[] = {
    {3, 1, "Hit"},
    {3, 2, "Revalidation"},
    {3, 3, "Miss"},
    Bit(2, "Compressed Response"),
};

inline constexpr Flag kNetscalerIcNostoreFlags[] = {
    Bit(0, "Configured Cache Policy"), Bit(1, "Bad Response Size"),
    Bit(2, "Configured MinHit"),       Bit(3, "Cache Bypass"),
    Bit(4, "Poll Every Time"),         Bit(5, "Memory Errors"),
    Bit(6, "Cache Internal Errors"),
};

// Bits 0, 1 and 9 to 11 have no row here.
inline constexpr Flag kNetscalerIcaFlags[] = {
    Bit(2, "MSI Enabled"),
    Bit(3, "MSI Secondary"),
    Bit(4, "Seamless Session"),
    Bit(5, "ICA Compression Disabled"),
    Bit(6, "Session GUID from XA/XD"),
    Bit(7, "EUEM Enabled on Session"),
    Bit(8, "Client Supports EUEM"),
    Bit(12, "WanOpt on Client-Side"),
    Bit(13, "WanOpt on Server-Side"),
};

inline constexpr Flag kNetscalerTlsFlags[] = {
    Bit(0, "SSL3"),
    Bit(1, "TLS1"),
    Bit(2, "TLS11"),
    Bit(3, "TLS12"),
    Bit(4, "IS_REUSE_SESSION"),
    Bit(5, "IS_CLIENTAUTH"),
    Bit(6, "RSA_TYPE"),
    Bit(7, "DSA_TYPE"),
    Bit(8, "ECDSA_TYPE"),
    Bit(9, "DH_TYPE"),
    Bit(10, "CIPHER_HIGH"),
    Bit(11, "CIPHER_MEDIUM"),
    Bit(12, "CIPHER_LOW"),
};

inline constexpr Flag kNetscalerVideoOptimizeAppFlags[] = {
    Bit(0, "ABR"),
    Bit(1, "Video Optimization"),
};

// Two four-bit numbers come before the single flags, and the second is compared in place, hence
// 0x20 and not 2. 0x121 gives "SNI_DOMAIN", "ADDED_TO_SESSION" and "RANDOM_SAMPLING".
inline constexpr Flag kNetscalerVideoTransactFlags[] = {
    {0x0F, 0x1, "SNI_DOMAIN"},        {0x0F, 0x2, "CN_DOMAIN"},
    {0x0F, 0x3, "SAN_DOMAIN"},        {0x0F, 0x4, "1ST_SAN_DOMAIN"},
    {0x0F, 0x5, "QUIC_SNI_DOMAIN"},   {0xF0, 0x10, "IN_PROGRESS"},
    {0xF0, 0x20, "ADDED_TO_SESSION"}, {0xF0, 0x30, "OUTLIER_FILTERING"},
    {0xF0, 0x40, "NOT_ELIGIBLE"},     {0xF0, 0x50, "OP_TIME_OUT"},
    {0xF0, 0x60, "OTHER_ERROR"},      Bit(8, "RANDOM_SAMPLING"),
    Bit(9, "SESSION_RESUME"),         Bit(10, "QUIC"),
};

// With ForZero::Bits a zero word still writes its bits, but no empty list of tags.
inline constexpr Row kNetscalerFlagRows[] = {
    {405, Flags<kNetscalerAccessInsightFlags, ForZero::Bits>},
    {406, Flags<kNetscalerAppflowFeatures, ForZero::Bits>},
    {408, Flags<kNetscalerAppfwProfileFlags, ForZero::Bits>},
    {414, Flags<kNetscalerEmbedObjFeoFlags, ForZero::Bits>},
    {416, Flags<kNetscalerFlowFlags, ForZero::Bits>},
    {417, Flags<kNetscalerIcFlags, ForZero::Bits>},
    {418, Flags<kNetscalerIcNostoreFlags, ForZero::Bits>},
    {423, Flags<kNetscalerIcaFlags, ForZero::Bits>},
    {428, Flags<kNetscalerTlsFlags, ForZero::Bits>},
    {433, Flags<kNetscalerVideoOptimizeAppFlags, ForZero::Bits>},
    {434, Flags<kNetscalerVideoTransactFlags, ForZero::Bits>},
};

}  // namespace marrowgate::translate
