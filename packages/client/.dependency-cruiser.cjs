// Import rules of the client: no circles, and every import points down a layer.
//   core/  →  features (workspace/, assistant/, settings/)  →  pages/  →  app/
// Features do not import one another, but for the few edges listed with their reasons.
/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      severity: 'error',
      comment: 'A circle makes start-up depend on module evaluation order; break it by moving the shared part down a layer.',
      from: {},
      to: { circular: true },
    },
    {
      name: 'core-imports-only-core',
      severity: 'error',
      comment: 'core/ is the bottom layer: expose a slot, a registration or an event instead of importing a feature, page or the app.',
      from: { path: '^src/core/' },
      to: { path: '^src/(workspace|assistant|settings|pages|app)/' },
    },
    {
      name: 'features-import-no-page-or-app',
      severity: 'error',
      comment: 'Features sit below the pages and the app; hand them what they need instead.',
      from: { path: '^src/(workspace|assistant|settings)/' },
      to: { path: '^src/(pages|app)/' },
    },
    {
      name: 'features-import-no-other-feature',
      severity: 'error',
      comment: 'Features stand side by side: what two of them share belongs in core/.',
      from: { path: '^src/(workspace|settings)/' },
      to: { path: '^src/(workspace|assistant|settings)/', pathNot: '^src/$1/' },
    },
    {
      name: 'assistant-imports-only-listed-workspace-parts',
      severity: 'error',
      comment:
        'The assistant reviews what the workspace holds, so it may read the parts listed in pathNot, each ' +
        'with its reason; anything else the two share belongs in core/.',
      from: { path: '^src/assistant/' },
      to: {
        path: '^src/(workspace|settings)/',
        pathNot: [
          // The review target of the open article.
          '^src/workspace/stores/reviewStore\\.ts$',
          // Conversations load once per article, the same way the workspace's stores do.
          '^src/workspace/stores/sharedLoad\\.ts$',
          // The question box is the editor's text box (IME-safe, keeps its own text).
          '^src/workspace/components/Textarea\\.tsx$',
          // Conversation tabs open the same context menu as the editor's version tabs.
          '^src/workspace/components/TabContextMenu\\.tsx$',
          // Assistant tests fake the service the same way the workspace tests do.
          '^src/workspace/testing/fakeRpc\\.ts$',
        ],
      },
    },
    {
      name: 'pages-import-no-app',
      severity: 'error',
      comment: 'Pages sit below the app (route table, built-in plugins, start-up).',
      from: { path: '^src/pages/' },
      to: { path: '^src/app/' },
    },
    {
      name: 'no-unresolvable',
      severity: 'error',
      comment: 'An import the cruiser cannot resolve would hide its edges from the rules above.',
      from: {},
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: 'node_modules' },
    // Type-only imports are edges too: a circle through types still ties the modules together.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { exportsFields: ['exports'], conditionNames: ['import', 'require', 'node', 'default', 'types'] },
  },
};
