// A third real client: vscode-jsonrpc, the wire layer of VS Code's language client,
// drives the server (node client.js SERVER DIR) in DIR through a session on A.MRV with
// the requests that the editors' batch modes do not reach, shuts it down and prints the
// answers, the diagnostics published and the server's exit status as JSON.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const path = require("path");
const rpc = require("vscode-jsonrpc/node");

const [serverPath, dir] = process.argv.slice(2);
const uri = "file://" + path.join(dir, "A.MRV");
const text = fs.readFileSync(path.join(dir, "A.MRV"), "latin1");

function at(line, character) {
  return { textDocument: { uri }, position: { line, character } };
}

async function main() {
  const server = spawn(serverPath, [], { cwd: dir, stdio: ["pipe", "pipe", "inherit"] });
  const ended = new Promise((resolve) => server.on("exit", (code, signal) => resolve({ code, signal })));
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(server.stdout), new rpc.StreamMessageWriter(server.stdin));
  let published;
  const diagnostics = new Promise((resolve) => {
    connection.onNotification("textDocument/publishDiagnostics", (params) => {
      if (params.uri === uri) resolve(params.diagnostics);
    });
  });
  connection.listen();

  await connection.sendRequest("initialize", {
    processId: process.pid, rootUri: "file://" + dir,
    capabilities: { textDocument: { documentSymbol: { hierarchicalDocumentSymbolSupport: true } } },
  });
  connection.sendNotification("initialized", {});
  connection.sendNotification("textDocument/didOpen",
    { textDocument: { uri, languageId: "mervo", version: 1, text } });
  published = await diagnostics;

  const document = { textDocument: { uri } };
  const answers = {
    signatureHelp: await connection.sendRequest("textDocument/signatureHelp", at(5, 12)),
    semanticTokens: await connection.sendRequest("textDocument/semanticTokens/full", document),
    foldingRanges: await connection.sendRequest("textDocument/foldingRange", document),
    selectionRanges: await connection.sendRequest("textDocument/selectionRange",
      { ...document, positions: [{ line: 3, character: 5 }] }),
    workspaceSymbols: await connection.sendRequest("workspace/symbol", { query: "er" }),
    prepareRename: await connection.sendRequest("textDocument/prepareRename", at(3, 5)),
    references: await connection.sendRequest("textDocument/references",
      { ...at(3, 12), context: { includeDeclaration: true } }),
    highlights: await connection.sendRequest("textDocument/documentHighlight", at(3, 5)),
  };
  let refused;
  try {
    await connection.sendRequest("textDocument/rename", { ...at(0, 5), newName: "N" });
  } catch (error) {
    refused = error.code;
  }
  await connection.sendRequest("shutdown");
  connection.sendNotification("exit");
  const end = await ended;
  connection.dispose();
  process.stdout.write(JSON.stringify({ diagnostics: published, answers, refused, status: end.code }));
}

main().catch((failure) => {
  process.stdout.write(JSON.stringify({ error: String(failure && failure.stack || failure) }));
  process.exit(0);
});
