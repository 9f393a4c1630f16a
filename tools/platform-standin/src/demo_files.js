'use strict';
// Small real files for the demo: a PDF of a few pages and PNG pictures, made here so that nothing binary is kept in
// the repository. Both are valid enough for any reader (the PDF has a correct cross-reference table).
const zlib = require('node:zlib');

// A PDF with one page per entry of `pages` (each a list of ASCII lines, drawn in Helvetica).
function makePdf(pages) {
    const objects = [];
    const add = (body) => {
        objects.push(body);
        return objects.length;
    };
    const catalog = add(null);
    const pageTree = add(null);
    const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
    const kids = [];
    for (const lines of pages) {
        const text = lines.map((line, i) => {
            const escaped = String(line).replace(/[\\()]/g, (c) => `\\${c}`);
            return `BT /F1 ${i === 0 ? 28 : 16} Tf 60 ${720 - i * 40} Td (${escaped}) Tj ET`;
        }).join('\n');
        const stream = add(`<< /Length ${Buffer.byteLength(text)} >>\nstream\n${text}\nendstream`);
        kids.push(add(`<< /Type /Page /Parent ${pageTree} 0 R /MediaBox [0 0 612 792] `
            + `/Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${stream} 0 R >>`));
    }
    objects[catalog - 1] = `<< /Type /Catalog /Pages ${pageTree} 0 R >>`;
    objects[pageTree - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;

    let out = '%PDF-1.4\n';
    const offsets = [];
    objects.forEach((body, i) => {
        offsets.push(Buffer.byteLength(out));
        out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    });
    const xref = Buffer.byteLength(out);
    out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
    for (const offset of offsets) out += `${String(offset).padStart(10, '0')} 00000 n \n`;
    out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
    return Buffer.from(out, 'latin1');
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(buffer) {
    let c = 0xffffffff;
    for (const byte of buffer) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
}

// An RGB PNG of width × height whose pixel colour is `paint(x, y)` → [r, g, b].
function makePng(width, height, paint) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    const raw = Buffer.alloc((width * 3 + 1) * height);
    let at = 0;
    for (let y = 0; y < height; y++) {
        raw[at++] = 0; // no filter
        for (let x = 0; x < width; x++) {
            const [r, g, b] = paint(x, y);
            raw[at++] = r;
            raw[at++] = g;
            raw[at++] = b;
        }
    }
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(raw)),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

// A picture that looks like a photographed page of handwritten work: ruled lines and a few dark strokes.
function worksheetPng() {
    return makePng(480, 640, (x, y) => {
        if (y % 40 === 0) return [170, 200, 230];
        const stroke = Math.abs(((x * 7 + y * 3) % 97) - 48) < 2 && y > 60 && y < 600 && (y % 40) > 12;
        return stroke ? [30, 40, 90] : [250, 248, 240];
    });
}

// A transfer receipt as a picture: a white slip with a green band.
function receiptPng() {
    return makePng(360, 480, (x, y) => (y < 80 ? [46, 125, 50] : (y % 48 === 0 && x > 30 && x < 330
        ? [200, 200, 200] : [255, 255, 255])));
}

module.exports = { makePdf, makePng, worksheetPng, receiptPng };
