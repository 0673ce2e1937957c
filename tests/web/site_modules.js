// The built site's script modules for tests without a browser. The site's files are ES modules with
// the .js ending a web server knows; node reads such a file as a module only below a package.json
// that says so, so they are copied, once a run, into a folder that has one.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const root = path.resolve(__dirname, '..', '..');
// Resolved, so that the server's check that a file lies inside it holds for a path such as ../../build.
const siteDir = path.resolve(process.env.VARNOTEL_SITE || path.join(root, 'build', 'web', 'site'));

let copy = null;

/// The module `name` of the built site (such as 'link.js'), imported.
function importSite(name) {
  if (copy === null) {
    copy = fs.mkdtempSync(path.join(os.tmpdir(), 'varnotel-site-'));
    for (const file of fs.readdirSync(siteDir).filter((f) => f.endsWith('.js') && f !== 'varnotel.js'))
      fs.copyFileSync(path.join(siteDir, file), path.join(copy, file));
    fs.writeFileSync(path.join(copy, 'package.json'), '{"type": "module"}\n');
    process.on('exit', () => fs.rmSync(copy, { recursive: true, force: true }));
  }
  return import(pathToFileURL(path.join(copy, name)).href);
}

module.exports = { siteDir, importSite };
