#!/usr/bin/env node
// Writes a small PDF of N pages, each with a big page number, for the demo upload.
const fs = require('fs');
const [out, pagesArg] = process.argv.slice(2);
const pages = Number(pagesArg || 3);
const objects = [];
const add = (body) => { objects.push(body); return objects.length; };
const catalog = add(null);
const pagesObj = add(null);
const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>');
const kids = [];
const colours = ['0.06 0.49 0.51', '0.79 0.64 0.30', '0.83 0.18 0.18', '0.08 0.40 0.75'];
for (let i = 1; i <= pages; i++) {
  const text = `BT /F1 96 Tf 150 520 Td (Page ${i}) Tj ET BT /F1 28 Tf 150 440 Td (Quorvane class demo - ${i} / ${pages}) Tj ET`;
  const stream = `${colours[(i - 1) % colours.length]} rg 60 60 492 100 re f 0 0 0 rg ${text}`;
  const content = add(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
  kids.push(add(`<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R >>`));
}
objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesObj} 0 R >>`;
objects[pagesObj - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${pages} >>`;
let pdf = '%PDF-1.4\n';
const offsets = [];
objects.forEach((body, i) => { offsets.push(pdf.length); pdf += `${i + 1} 0 obj\n${body}\nendobj\n`; });
const xref = pdf.length;
pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
for (const o of offsets) pdf += `${String(o).padStart(10, '0')} 00000 n \n`;
pdf += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
fs.writeFileSync(out, pdf, 'latin1');
