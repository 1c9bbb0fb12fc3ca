// The MERVO extension: the language server (mervo-lsp) for MERVO documents, and the
// debug adapter (zrcdbg) for launch configurations of type "mervo". Both programs are
// found by the settings mervo.languageServerPath and mervo.debugAdapterPath.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function setting(name, fallback) {
  return vscode.workspace.getConfiguration('mervo').get(name, fallback);
}

function activate(context) {
  client = new LanguageClient(
    'mervo',
    'MERVO language server',
    { command: setting('languageServerPath', 'mervo-lsp'), args: ['--stdio'] },
    { documentSelector: [{ scheme: 'file', language: 'mervo' }] });
  client.start();
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('mervo', {
    createDebugAdapterDescriptor() {
      return new vscode.DebugAdapterExecutable(setting('debugAdapterPath', 'zrcdbg'), ['--stdio']);
    },
  }));
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
