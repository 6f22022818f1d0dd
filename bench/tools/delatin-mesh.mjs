// Meshes a raw float32 grid with the delatin peer (npm) to a triangle count and writes its mesh in
// AdaptiveErrors' MESH.bin form, so that both meshes are measured by the same code:
//   node delatin-mesh.mjs DELATIN_DIR GRID.f32 W H N OUT.bin     (N triangles)
//   node delatin-mesh.mjs DELATIN_DIR GRID.f32 W H eM OUT.bin    (maximum error M, e.g. e2.5)
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [dir, gridPath, w, h, n, out] = process.argv.slice(2);
const { default: Delatin } = await import(pathToFileURL(join(dir, 'node_modules/delatin/index.js')).href);
const width = Number(w), height = Number(h);
const byError = n.startsWith('e'), target = Number(byError ? n.slice(1) : n);
const bytes = readFileSync(gridPath);
const heights = new Float32Array(bytes.buffer, bytes.byteOffset, width * height);

const start = process.hrtime.bigint();
const tin = new Delatin(heights, width, height);
if (byError) tin.run(target);
else while (tin.triangles.length / 3 < target && tin.getMaxError() > 0) tin.refine();
const seconds = Number(process.hrtime.bigint() - start) / 1e9;

const vertices = tin.coords.length / 2, triangles = tin.triangles.length / 3;
const buffer = new Uint32Array(2 + tin.coords.length + tin.triangles.length);
buffer.set([vertices, triangles], 0);
buffer.set(tin.coords, 2);
buffer.set(tin.triangles, 2 + tin.coords.length);
writeFileSync(out, new Uint8Array(buffer.buffer));
console.log(`delatin triangles ${triangles} own-max ${tin.getMaxError().toFixed(4)} own-rms ${tin.getRMSD().toFixed(4)} seconds ${seconds.toFixed(3)}`);
