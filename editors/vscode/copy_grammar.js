// Before packaging: the extension carries the one TextMate grammar of the tree
// (editors/textmate), copied into syntaxes/.
'use strict';

const fs = require('fs');
const path = require('path');

const from = path.join(__dirname, '..', 'textmate', 'mervo.tmLanguage.json');
const to = path.join(__dirname, 'syntaxes', 'mervo.tmLanguage.json');
fs.mkdirSync(path.dirname(to), { recursive: true });
fs.copyFileSync(from, to);
